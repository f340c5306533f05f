#pragma once
// The watch window's texts without the window: a watch's value in each representation, its
// address column, and the parsing of an edited value. Plain C++ so it is tested without a screen.

#include <cstdint>
#include <string>
#include <variant>

namespace dedavi {
class TAbstractDebuger;
class TWatchClass;
}

namespace dedavi::ide {

enum TWatchRepresentation : int32_t { wrDecimal = 0, wrHex = 1, wrBinary = 2, wrFloat = 3, wrChar = 4 };

// The value column: "{...}" for a structured watch, "Inaccessible" when a frame variable is
// out of its live range, otherwise the value in the watch's representation.
std::string WatchValueText(TAbstractDebuger& debugger, const TWatchClass& watch);
// The same for a value already read (`size` 1, 2 or 4 bytes).
std::string FormatWatchValue(uint32_t value, int size, int32_t representation, bool isSigned);
// The address column: "0x" + 4 hex digits, or "Inaccessible".
std::string WatchAddressText(TAbstractDebuger& debugger, const TWatchClass& watch);

// The indirect registers' increment and decrement aliases of the byte-addressed family: reading
// them moves a pointer, so neither a watch nor the grid reads them.
bool IsRestrictedAddress(const TAbstractDebuger& debugger, uint32_t address);

// The hint over a structured watch, broken into lines of about 50 characters at a "," or "}".
std::string WatchHintLines(const std::string& text);

// An edited value: the number to write, or the error text to show.
using TParsedValue = std::variant<uint64_t, std::string>;
TParsedValue ParseWatchInput(const std::string& text, int32_t kind);

// Writes the value low byte first, as many bytes as the watch is wide (1, 2 or 4).
void WriteWatchValue(TAbstractDebuger& debugger, const TWatchClass& watch, uint32_t address, uint64_t value);

}  // namespace dedavi::ide
