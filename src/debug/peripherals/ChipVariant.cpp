/*
 * Builds a TChipVariant by looking up register, bit and constant names in a parsed device
 * definition. Each lookup takes a list of alternative names, tried in order, and uses the first
 * one the device defines; anything missing stays kNoRegister or an absent TRegisterBit.
 * ChipVariantOf fills the global enables, the timers and the USART first, then AddIo adds ports,
 * CCP modules, the converter and the INT edge bit. On PIC16 devices it then takes the watchdog
 * configuration constants. Last, it builds the interrupt list from kSources, in table order.
 */
#include "debug/peripherals/ChipVariant.h"

#include <initializer_list>
#include <optional>

#include "debug/peripherals/DeviceRegisterFile.h"

namespace dedavi {

namespace {

// An interrupt source as the device definitions name it; the first name a device has counts.
struct TSourceNames {
  const char* Name;
  // Alternatives tried in order; the bit and register lists are searched independently of each
  // other.
  std::initializer_list<const char*> FlagBits;
  std::initializer_list<const char*> EnableBits;
  // Null when the source has no priority bit; such a source then gets no Priority at all.
  const char* PriorityBit;
  std::initializer_list<const char*> FlagRegisters;
  std::initializer_list<const char*> EnableRegisters;
  std::initializer_list<const char*> PriorityRegisters;
  bool Peripheral;
};

// PIR2 before PIR1 for the EEPROM: where a chip has PIR2 its flag is there.
const TSourceNames kSources[] = {
    {"timer0", {"TMR0IF", "T0IF"}, {"TMR0IE", "T0IE"}, "TMR0IP", {"INTCON"}, {"INTCON"}, {"INTCON2"}, false},
    {"int0", {"INT0IF", "INTF"}, {"INT0IE", "INTE"}, nullptr, {"INTCON"}, {"INTCON"}, {}, false},
    {"portb", {"RBIF", "RABIF"}, {"RBIE", "RABIE"}, "RBIP", {"INTCON"}, {"INTCON"}, {"INTCON2"}, false},
    {"timer1", {"TMR1IF"}, {"TMR1IE"}, "TMR1IP", {"PIR1"}, {"PIE1"}, {"IPR1"}, true},
    {"timer2", {"TMR2IF"}, {"TMR2IE"}, "TMR2IP", {"PIR1"}, {"PIE1"}, {"IPR1"}, true},
    {"receive", {"RCIF", "RC1IF"}, {"RCIE", "RC1IE"}, "RCIP", {"PIR1"}, {"PIE1"}, {"IPR1"}, true},
    {"transmit", {"TXIF", "TX1IF"}, {"TXIE", "TX1IE"}, "TXIP", {"PIR1"}, {"PIE1"}, {"IPR1"}, true},
    {"ccp1", {"CCP1IF"}, {"CCP1IE"}, "CCP1IP", {"PIR1"}, {"PIE1"}, {"IPR1"}, true},
    {"ccp2", {"CCP2IF"}, {"CCP2IE"}, "CCP2IP", {"PIR2"}, {"PIE2"}, {"IPR2"}, true},
    {"adc", {"ADIF"}, {"ADIE"}, "ADIP", {"PIR1"}, {"PIE1"}, {"IPR1"}, true},
    {"eeprom", {"EEIF"}, {"EEIE"}, "EEIP", {"PIR2", "PIR1"}, {"PIE2", "PIE1"}, {"IPR2", "IPR1"}, true},
};

// Returns the address of the first listed name the device defines, or kNoRegister; an empty list
// also gives kNoRegister.
std::int32_t FirstRegister(const TDeviceRegisterFile& d, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::optional<std::uint32_t> a = d.Register(n)) return static_cast<std::int32_t>(*a);
  return kNoRegister;
}

// Returns the position of the first listed bit name the device defines, or nullopt.
std::optional<int> FirstBit(const TDeviceRegisterFile& d, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (std::optional<int> b = d.Bit(n)) return b;
  return std::nullopt;
}

// The register and the bit are not paired by name: the first register found is combined with the
// first bit found. If either is missing, the result is a default TRegisterBit whose Present() is
// false.
TRegisterBit BitIn(const TDeviceRegisterFile& d, std::initializer_list<const char*> registers,
                   std::initializer_list<const char*> bits) {
  const std::int32_t r = FirstRegister(d, registers);
  const std::optional<int> b = FirstBit(d, bits);
  if (r == kNoRegister || !b) return {};
  return {r, *b};
}

// Tries ports A to K and CCP1 to CCP5; PinPort values are indices into v.Ports, so the ports must
// be added first.
void AddIo(const TDeviceRegisterFile& d, bool pic18, TChipVariant& v) {
  for (char letter = 'A'; letter <= 'K'; ++letter) {
    const std::string l(1, letter);
    TPortRegisters port{letter, FirstRegister(d, {("PORT" + l).c_str()}), FirstRegister(d, {("TRIS" + l).c_str()}),
                        FirstRegister(d, {("LAT" + l).c_str()})};
    // A port needs both PORTx and TRISx; Latch may stay kNoRegister.
    if (port.Port != kNoRegister && port.Tris != kNoRegister) v.Ports.push_back(port);
  }
  // The CCP pins of the common 40-pin parts (RC2, RC1); a part without port C has CCP1 on RB3.
  const int portC = v.PortIndex('C'), portB = v.PortIndex('B');
  for (int n = 1; n <= 5; ++n) {
    const std::string k = std::to_string(n);
    TCcpRegisters ccp{n, FirstRegister(d, {("CCP" + k + "CON").c_str()}), FirstRegister(d, {("CCPR" + k + "L").c_str()}),
                      FirstRegister(d, {("CCPR" + k + "H").c_str()})};
    // A CCP module lacking any of its three registers is left out of Ccps.
    if (ccp.Control == kNoRegister || ccp.Low == kNoRegister || ccp.High == kNoRegister) continue;
    // For example, with ports A to E found, portC is 2, so CCP1 gets pin (2, 2) and CCP2 gets (2,
    // 1). CCP3 to CCP5, and CCP2 on a part without port C, keep PinPort -1.
    if (portC >= 0 && n <= 2) {
      ccp.PinPort = portC;
      ccp.PinBit = n == 1 ? 2 : 1;
    } else if (portB >= 0 && n == 1) {
      ccp.PinPort = portB;
      ccp.PinBit = 3;
    }
    v.Ccps.push_back(ccp);
  }
  TAdcRegisters& adc = v.Adc;
  adc.Control0 = FirstRegister(d, {"ADCON0"});
  adc.Control1 = FirstRegister(d, {"ADCON1"});
  adc.Control2 = FirstRegister(d, {"ADCON2"});
  // ADRESH is preferred; a part with a single result register gets ADRES as the high byte.
  adc.ResultHigh = FirstRegister(d, {"ADRESH", "ADRES"});
  adc.ResultLow = FirstRegister(d, {"ADRESL"});
  // Falls back to bit 2 when neither GO name is defined.
  adc.GoBit = FirstBit(d, {"GO_DONE", "GO"}).value_or(2);
  // Chosen by the presence of ADCON2 alone, not by pic18.
  adc.ChannelShift = adc.Control2 != kNoRegister ? 2 : 3;
  v.IntEdge = pic18 ? BitIn(d, {"INTCON2"}, {"INTEDG0"}) : BitIn(d, {"OPTION_REG", "OPTION"}, {"INTEDG"});
}

}  // namespace

TChipVariant ChipVariantOf(const TDeviceRegisterFile& d, bool pic18) {
  TChipVariant v;
  v.Pic18 = pic18;
  v.Intcon = FirstRegister(d, {"INTCON"});
  // GIE is tried before GIEH, and PEIE before GIEL, so one field serves both families.
  v.GlobalEnable = BitIn(d, {"INTCON"}, {"GIE", "GIEH"});
  v.PeripheralEnable = BitIn(d, {"INTCON"}, {"PEIE", "GIEL"});
  // Left absent on PIC16, so the interrupt controller never sees priorities there.
  if (pic18) v.PriorityEnable = BitIn(d, {"RCON"}, {"IPEN"});

  if (pic18) {
    v.Timer0 = {FirstRegister(d, {"TMR0L"}), FirstRegister(d, {"TMR0H"}), FirstRegister(d, {"T0CON"}), kNoRegister};
  } else {
    // The PIC16 counter is 8-bit with no high register; its control register is OPTION_REG, which
    // the bus also reads for the watchdog prescaler.
    v.Timer0 = {FirstRegister(d, {"TMR0"}), kNoRegister, FirstRegister(d, {"OPTION_REG", "OPTION"}), kNoRegister};
  }
  v.Timer1 = {FirstRegister(d, {"TMR1L"}), FirstRegister(d, {"TMR1H"}), FirstRegister(d, {"T1CON"}), kNoRegister};
  v.Timer2 = {FirstRegister(d, {"TMR2"}), kNoRegister, FirstRegister(d, {"T2CON"}), FirstRegister(d, {"PR2"})};
  // Without PR2 the whole timer is cleared, so its Present() is false and no Timer2 model is
  // built.
  if (v.Timer2.Period == kNoRegister) v.Timer2 = {};
  // The first USART; a second one (TXSTA2) is not simulated.
  v.Usart = {FirstRegister(d, {"TXSTA", "TXSTA1", "TX1STA"}), FirstRegister(d, {"RCSTA", "RCSTA1", "RC1STA"}),
             FirstRegister(d, {"TXREG", "TXREG1", "TX1REG"}),  FirstRegister(d, {"RCREG", "RCREG1", "RC1REG"}),
             FirstRegister(d, {"SPBRG", "SPBRG1", "SP1BRG", "SP1BRGL"}), FirstRegister(d, {"SPBRGH", "SPBRGH1", "SP1BRGH"}),
             FirstRegister(d, {"BAUDCON", "BAUDCON1", "BAUDCTL", "BAUD1CON"})};

  AddIo(d, pic18, v);
  if (!pic18) {
    // _CONFIG is preferred to _CONFIG1.
    const std::optional<std::uint32_t> word = d.Constant("_CONFIG") ? d.Constant("_CONFIG") : d.Constant("_CONFIG1");
    // The first off-setting name the device defines wins. If the word is missing, every pass
    // continues and both watchdog fields keep their defaults.
    for (const char* off : {"_WDT_OFF", "_WDTE_OFF"}) {
      const std::optional<std::uint32_t> value = d.Constant(off);
      if (!word || !value) continue;
      v.WatchdogConfigWord = static_cast<std::int32_t>(*word);
      // The 14-bit complement of the off setting. For example, an off value of 0x3FFB gives bits
      // 0x0004, the bit that must be clear for the watchdog to be off.
      v.WatchdogConfigBits = ~*value & 0x3FFF;
      break;
    }
  }

  for (const TSourceNames& s : kSources) {
    TInterruptSource source;
    source.Name = s.Name;
    source.Flag = BitIn(d, s.FlagRegisters, s.FlagBits);
    source.Enable = BitIn(d, s.EnableRegisters, s.EnableBits);
    // Only on PIC18; int0 has no priority bit, and the controller treats a source without one as
    // high.
    if (pic18 && s.PriorityBit) source.Priority = BitIn(d, s.PriorityRegisters, {s.PriorityBit});
    source.Peripheral = s.Peripheral;
    // A source lacking its flag or its enable is dropped. Source(name) then returns null for it,
    // and its peripheral gets an absent flag.
    if (source.Flag.Present() && source.Enable.Present()) v.Interrupts.push_back(source);
  }
  return v;
}

}  // namespace dedavi
