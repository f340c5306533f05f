#include "compiler/LibraryPeripherals.h"

#include "project/TextUtil.h"

namespace dedavi {

const std::vector<TLibraryPeripheral>& LibraryPeripherals() {
  static const std::vector<TLibraryPeripheral> table = {
      {"usart", {"usart_"}, {"TXREG", "TXREG1", "TX1REG"}},
      {"pwm", {"pwm_", "pwm1_", "pwm2_", "pwm3_", "pwm4_", "pwm5_"}, {"CCPR1L"}},
      // A/D layouts, one unit each, all with Adc_Read: the 3-bit channel field of ADCON0; the
      // PIC18 one with a 4-bit field and the clock and justification in ADCON2; the P16F88x one
      // with a 4-bit field below the clock bits.
      {"adc", {"adc_"}, {"ADCON0"}, false, {{"CHS0", 3}, {"ADCS1", 7}}},
      {"adc_adcon2", {"adc_"}, {"ADCON2"}, false, {{"CHS0", 2}, {"ADCS0", 0}, {"ADFM", 7}}},
      {"adc_f88x", {"adc_"}, {"ADCON1"}, false, {{"CHS0", 2}, {"ADCS0", 6}, {"ADCS1", 7}, {"ADFM", 7}}},
      // The data EEPROM is known by the memory map's size; its data register names it.
      {"eeprom", {"eeprom_"}, {"EEDATA"}, true},
      {"eeprom_eeadrh", {"eeprom_"}, {"EEADRH"}, true, {}, true},
      // The I2C master needs the MSSP's master mode; an SSP without SSPCON2 is slave only.
      {"i2c", {"i2c_", "i2c1_"}, {"SSPCON2", "SSP1CON2"}},
      {"spi", {"spi_", "spi1_"}, {"SSPBUF", "SSP1BUF"}},
      // The second MSSP: units of their own, since the first module's build on every chip with
      // an MSSP cannot name these registers.
      {"i2c2", {"i2c2_"}, {"SSP2CON2"}},
      {"spi2", {"spi2_"}, {"SSP2BUF"}},
  };
  return table;
}

const TLibraryPeripheral* PeripheralOfUnit(const std::string& unit) {
  for (const TLibraryPeripheral& p : LibraryPeripherals())
    if (SameText(p.Unit, unit)) return &p;
  return nullptr;
}

namespace {

// The first bit of the peripheral's layout the device has elsewhere, as "CHS0 is bit 2".
std::string OtherLayout(const TLibraryPeripheral& peripheral, const TBitPosition& bit) {
  for (const auto& [name, position] : peripheral.Bits) {
    const std::optional<int64_t> at = bit(name);
    if (!at) return name + " is missing";
    if (*at != position) return name + " is bit " + std::to_string(*at);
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
  const std::string other = OtherLayout(p, bit);
  return other.empty() ? "" : "has an " + std::string(p.Unit.starts_with("adc") ? "A/D converter" : "peripheral") +
                                  " of another layout (" + other + ")";
}

}  // namespace

bool HasPeripheral(const TLibraryPeripheral& peripheral, const THasRegister& hasRegister, const TBitPosition& bit,
                   int eepromSize) {
  if (peripheral.NeedsEeprom) return eepromSize > 0 && (eepromSize > 256) == peripheral.WideEeprom;
  for (const std::string& r : peripheral.Registers)
    if (hasRegister(r)) return OtherLayout(peripheral, bit).empty();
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
