#include "compiler/LibraryPeripherals.h"

#include "project/TextUtil.h"

namespace dedavi {

namespace {

// The A/D units, one per converter layout, all with Adc_Read. A compiled unit serves a whole
// family, so each layout is a unit of its own, told apart by where its bits are and by the
// names a device of another layout has.
std::vector<TLibraryPeripheral> WithAdcLayouts(std::vector<TLibraryPeripheral> table) {
  const std::vector<TLibraryPeripheral> adc = {
      // The 3-bit channel field of ADCON0 from bit 3, a 10-bit result.
      {"adc", {"adc_"}, {"ADCON0"}, false, {{"CHS0", 3}, {"ADCS1", 7}, {"ADFM", 7}}},
      // The same with an 8-bit result in ADRES (no justification bit); a 2-bit field on the
      // P16C71 and the like.
      {"adc_adres", {"adc_"}, {"ADCON0"}, false, {{"CHS0", 3}, {"CHS2", 5}, {"ADCS1", 7}}, {"ADFM"}},
      {"adc_c71", {"adc_"}, {"ADCON0"}, false, {{"CHS0", 3}, {"CHS1", 4}, {"ADCS1", 7}}, {"ADFM", "CHS2"}},
      // PIC18: a 4-bit field from bit 2, justification, acquisition time and clock in ADCON2.
      {"adc_adcon2", {"adc_"}, {"ADCON2"}, false, {{"CHS0", 2}, {"ADCS0", 0}, {"ADFM", 7}}},
      // The P18F2xK50/45K50 name no channel bits (a 5-bit field from bit 2); the P18F2331
      // family selects channels in groups through ADCHS.
      {"adc_k50", {"adc_"}, {"ADCON2"}, false, {{"GO", 1}, {"ADCS0", 0}, {"ADFM", 7}}, {"CHS0", "ADCHS"}},
      {"adc_adchs", {"adc_"}, {"ADCHS"}, false,
       {{"ACMOD0", 2}, {"GO", 1}, {"GASEL0", 0}, {"GCSEL0", 2}, {"GBSEL0", 4}, {"GDSEL0", 6}, {"ADCS0", 0}, {"ADFM", 7}}},
      // PIC18 J parts: the ADCON2 fields sit in ADCON1.
      {"adc_j11", {"adc_"}, {"ADCON1"}, false, {{"CHS0", 2}, {"ADCS0", 0}, {"ADFM", 7}}, {"ADCON2"}},
      // P16F88x: a 4-bit field from bit 2 below the clock bits.
      {"adc_f88x", {"adc_"}, {"ADCON1"}, false, {{"CHS0", 2}, {"ADCS0", 6}, {"ADCS1", 7}, {"ADFM", 7}}},
      // P16F6xx/P12F6xx: justification in ADCON0 above a field from bit 2, the clock in ADCON1
      // (4 or 3 channel bits) or, on the 8-pin parts without ADCON1, in ANSEL (3 or 2).
      {"adc_f690", {"adc_"}, {"ADCON1"}, false, {{"CHS0", 2}, {"CHS3", 5}, {"ADCS0", 4}, {"ADFM", 7}}},
      {"adc_f684", {"adc_"}, {"ADCON1"}, false, {{"CHS0", 2}, {"CHS2", 4}, {"ADCS0", 4}, {"ADFM", 7}}, {"CHS3"}},
      {"adc_f683", {"adc_"}, {"ANSEL"}, false, {{"CHS0", 2}, {"CHS2", 4}, {"ADCS0", 4}, {"ADFM", 7}}, {"CHS3", "ADCON1"}},
      {"adc_f675", {"adc_"}, {"ANSEL"}, false, {{"CHS0", 2}, {"CHS1", 3}, {"ADCS0", 4}, {"ADFM", 7}}, {"CHS2", "ADCON1"}},
      // P16F72x, P16F707: the same field and clock, an 8-bit result in ADRES.
      {"adc_f72x", {"adc_"}, {"ADCON1"}, false, {{"CHS0", 2}, {"CHS3", 5}, {"ADCS0", 4}}, {"ADFM"}},
      // P10F320/322: clock, channel, GO and ADON in one ADCON, an 8-bit result.
      {"adc_f320", {"adc_"}, {"ADCON"}, false, {{"CHS0", 2}, {"ADCS0", 5}}},
  };
  table.insert(table.end(), adc.begin(), adc.end());
  return table;
}

}  // namespace

const std::vector<TLibraryPeripheral>& LibraryPeripherals() {
  static const std::vector<TLibraryPeripheral> table = WithAdcLayouts({
      {"usart", {"usart_"}, {"TXREG", "TXREG1", "TX1REG"}},
      {"pwm", {"pwm_", "pwm1_", "pwm2_", "pwm3_", "pwm4_", "pwm5_"}, {"CCPR1L"}},
      // The data EEPROM is known by the memory map's size; its data register names it.
      {"eeprom", {"eeprom_"}, {"EEDATA"}, true},
      {"eeprom_eeadrh", {"eeprom_"}, {"EEADRH"}, true, {}, {}, true},
      // The I2C master needs the MSSP's master mode; an SSP without SSPCON2 is slave only.
      {"i2c", {"i2c_", "i2c1_"}, {"SSPCON2", "SSP1CON2"}},
      {"spi", {"spi_", "spi1_"}, {"SSPBUF", "SSP1BUF"}},
      // The second MSSP: units of their own, since the first module's build on every chip with
      // an MSSP cannot name these registers.
      {"i2c2", {"i2c2_"}, {"SSP2CON2"}},
      {"spi2", {"spi2_"}, {"SSP2BUF"}},
  });
  return table;
}

const TLibraryPeripheral* PeripheralOfUnit(const std::string& unit) {
  for (const TLibraryPeripheral& p : LibraryPeripherals())
    if (SameText(p.Unit, unit)) return &p;
  return nullptr;
}

namespace {

// The first sign that the device's peripheral has another layout, as "CHS0 is bit 2".
std::string OtherLayout(const TLibraryPeripheral& peripheral, const THasRegister& hasRegister,
                        const TBitPosition& bit) {
  for (const auto& [name, position] : peripheral.Bits) {
    const std::optional<int64_t> at = bit(name);
    if (!at) return name + " is missing";
    if (*at != position) return name + " is bit " + std::to_string(*at);
  }
  for (const std::string& name : peripheral.Without) {
    if (const std::optional<int64_t> at = bit(name)) return name + " is bit " + std::to_string(*at);
    if (hasRegister(name)) return "it has " + name;
  }
  return "";
}

// What the device lacks for one unit's routine; empty when it has the unit's peripheral.
std::string MissingFor(const TLibraryPeripheral& p, const std::string& prefix, const std::string& lower,
                       const THasRegister& hasRegister, const TBitPosition& bit) {
  // A second or later CCP module (PWM3_) is known by its own register.
  const char n = prefix.size() >= 2 ? prefix[prefix.size() - 2] : '0';
  std::string own;
  if (n >= '2' && n <= '9' && p.Unit == "pwm") own = "CCPR" + std::string(1, n) + "L";
  // The second USART's routines end in 2 (Usart_Write2).
  if (p.Unit == "usart" && lower.ends_with("2")) own = "TXREG2";
  if (!own.empty()) return hasRegister(own) ? "" : "has no " + own;
  bool present = false;
  for (const std::string& r : p.Registers) present = present || hasRegister(r);
  if (!present) return "has no " + p.Registers.front();
  const std::string other = OtherLayout(p, hasRegister, bit);
  return other.empty() ? "" : "has an " + std::string(p.Unit.starts_with("adc") ? "A/D converter" : "peripheral") +
                                  " of another layout (" + other + ")";
}

}  // namespace

bool HasPeripheral(const TLibraryPeripheral& peripheral, const THasRegister& hasRegister, const TBitPosition& bit,
                   int eepromSize) {
  if (peripheral.NeedsEeprom) return eepromSize > 0 && (eepromSize > 256) == peripheral.WideEeprom;
  for (const std::string& r : peripheral.Registers)
    if (hasRegister(r)) return OtherLayout(peripheral, hasRegister, bit).empty();
  return false;
}

std::string MissingPeripheral(const std::string& routine, const THasRegister& hasRegister, const TBitPosition& bit) {
  const std::string lower = LowerCase(routine);
  // Units of one kind may share their routines (the A/D layouts): the routine is missing only
  // if every one of them is, and the message is the first unit's.
  std::optional<std::string> first;
  for (const TLibraryPeripheral& p : LibraryPeripherals())
    for (const std::string& prefix : p.Prefixes) {
      if (!lower.starts_with(prefix)) continue;
      const std::string missing = MissingFor(p, prefix, lower, hasRegister, bit);
      if (missing.empty()) return "";
      if (!first) first = missing;
    }
  return first.value_or("");
}

}  // namespace dedavi
