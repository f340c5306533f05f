#include "compiler/LibraryPeripherals.h"

#include "project/TextUtil.h"

namespace dedavi {

const std::vector<TLibraryPeripheral>& LibraryPeripherals() {
  static const std::vector<TLibraryPeripheral> table = {
      {"usart", {"usart_"}, {"TXREG", "TXREG1", "TX1REG"}},
      {"pwm", {"pwm_", "pwm1_", "pwm2_", "pwm3_", "pwm4_", "pwm5_"}, {"CCPR1L"}},
      {"adc", {"adc_"}, {"ADCON0"}},
      // The data EEPROM is known by the memory map's size; its data register names it.
      {"eeprom", {"eeprom_"}, {"EEDATA"}, true},
      {"i2c", {"i2c_", "i2c1_", "i2c2_"}, {"SSPBUF", "SSP1BUF"}},
      {"spi", {"spi_", "spi1_", "spi2_"}, {"SSPBUF", "SSP1BUF"}},
  };
  return table;
}

const TLibraryPeripheral* PeripheralOfUnit(const std::string& unit) {
  for (const TLibraryPeripheral& p : LibraryPeripherals())
    if (SameText(p.Unit, unit)) return &p;
  return nullptr;
}

bool HasPeripheral(const TLibraryPeripheral& peripheral, const std::function<bool(const std::string&)>& hasRegister,
                   int eepromSize) {
  if (peripheral.NeedsEeprom) return eepromSize > 0;
  for (const std::string& r : peripheral.Registers)
    if (hasRegister(r)) return true;
  return false;
}

std::string MissingPeripheralRegister(const std::string& routine,
                                      const std::function<bool(const std::string&)>& hasRegister) {
  const std::string lower = LowerCase(routine);
  for (const TLibraryPeripheral& p : LibraryPeripherals())
    for (const std::string& prefix : p.Prefixes) {
      if (!lower.starts_with(prefix)) continue;
      // A second or later unit of a kind (PWM3_, I2C2_) is known by its own register.
      const char n = prefix.size() >= 2 ? prefix[prefix.size() - 2] : '0';
      if (n >= '2' && n <= '9') {
        const std::string own = p.Unit == "pwm" ? "CCPR" + std::string(1, n) + "L" : "SSP" + std::string(1, n) + "BUF";
        return hasRegister(own) ? "" : own;
      }
      // The second USART's routines end in 2 (Usart_Write2).
      if (p.Unit == "usart" && lower.ends_with("2")) return hasRegister("TXREG2") ? "" : "TXREG2";
      for (const std::string& r : p.Registers)
        if (hasRegister(r)) return "";
      return p.Registers.front();
    }
  return "";
}

}  // namespace dedavi
