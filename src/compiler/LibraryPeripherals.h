#pragma once
// The peripherals the library units drive, each known by the registers that show a chip has
// it. The device importer lists a unit only for devices with its peripheral; the front end names
// the missing register when a program calls a routine of such a unit on a chip without it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace dedavi {

struct TLibraryPeripheral {
  std::string Unit;                    // "usart"
  std::vector<std::string> Prefixes;   // routine names begin so, in lower case: "usart_"
  std::vector<std::string> Registers;  // any one shows the peripheral: TXREG, TXREG1, TX1REG
  bool NeedsEeprom = false;            // a data EEPROM instead of a register
  // Bit positions the unit's code is written for: a peripheral of another layout counts as
  // absent. Units of one kind written for different layouts share their prefixes (the A/D ones).
  std::vector<std::pair<std::string, int64_t>> Bits = {};
  // Registers or bits whose presence shows another layout: a wider channel field, or the
  // A/D clock chosen in a register the unit does not write.
  std::vector<std::string> Without = {};
  // A data EEPROM beyond 256 bytes, whose address takes two bytes (EEADRH): a unit of its own
  // with the same routines, each device listing the one for its size.
  bool WideEeprom = false;
};

using THasRegister = std::function<bool(const std::string&)>;
using TBitPosition = std::function<std::optional<int64_t>(const std::string&)>;

const std::vector<TLibraryPeripheral>& LibraryPeripherals();

// The peripheral of a unit; null for units every device lists.
const TLibraryPeripheral* PeripheralOfUnit(const std::string& unit);

// Whether a device has the unit's peripheral, given its register names, bit positions and
// EEPROM size.
bool HasPeripheral(const TLibraryPeripheral& peripheral, const THasRegister& hasRegister, const TBitPosition& bit,
                   int eepromSize);

// What a device lacks for a routine, to follow the device's name in a message: "has no TXREG"
// for Usart_Write on a chip without a USART, "has an A/D converter of another layout (CHS0 is
// bit 2)"; empty when the routine needs no peripheral or the device has it for any of the units
// the routine belongs to.
std::string MissingPeripheral(const std::string& routine, const THasRegister& hasRegister, const TBitPosition& bit);

}  // namespace dedavi
