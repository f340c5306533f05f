#pragma once
// The peripherals the library units drive, each known by the registers that show a chip has
// it. The device importer lists a unit only for devices with its peripheral; the front end names
// the missing register when a program calls a routine of such a unit on a chip without it.

#include <functional>
#include <string>
#include <vector>

namespace dedavi {

struct TLibraryPeripheral {
  std::string Unit;                    // "usart"
  std::vector<std::string> Prefixes;   // routine names begin so, in lower case: "usart_"
  std::vector<std::string> Registers;  // any one shows the peripheral: TXREG, TXREG1, TX1REG
  bool NeedsEeprom = false;            // a data EEPROM instead of a register
};

const std::vector<TLibraryPeripheral>& LibraryPeripherals();

// The peripheral of a unit; null for units every device lists.
const TLibraryPeripheral* PeripheralOfUnit(const std::string& unit);

// Whether a device has the unit's peripheral, given its register names and EEPROM size.
bool HasPeripheral(const TLibraryPeripheral& peripheral, const std::function<bool(const std::string&)>& hasRegister,
                   int eepromSize);

// The register a routine's peripheral is known by, when the device lacks it ("TXREG" for
// Usart_Write on a chip without a USART); empty when the routine needs no peripheral or the
// device has it.
std::string MissingPeripheralRegister(const std::string& routine,
                                      const std::function<bool(const std::string&)>& hasRegister);

}  // namespace dedavi
