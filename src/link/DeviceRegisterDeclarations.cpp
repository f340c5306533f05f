/*
 * Builds the register part of a device definition as text. It first checks that the header names
 * every core register, then declares each header register at its address, then declares sixteen
 * scratch registers starting at firstScratch. Every name is claimed in the name table before it is
 * written. A refused header register is skipped, but a refused scratch name stops the function
 * with an error.
 */
#include "link/DeviceRegisterDeclarations.h"

#include <map>

#include "link/DeviceLayout.h"

namespace dedavi {

bool AppendRegisterDeclarations(const TDeviceHeader& h, std::span<const char* const> coreRegisters,
                                int64_t firstScratch, const std::string& scratchCaption,
                                TDeviceNameTable& names, std::string& text, std::vector<std::string>& notes,
                                std::string& error) {
  text += "\n// Special-function registers\n";
  // Indexing registers by name turns the core check and the L/H half lookups into map finds; for a
  // duplicate name, emplace keeps the first value.
  std::map<std::string, int64_t> registerAt;
  for (const THeaderSymbol& r : h.Registers) registerAt.emplace(r.Name, r.Value);
  for (const char* core : coreRegisters)
    if (!registerAt.count(core)) {
      error = std::string("the header does not name the core register ") + core;
      return false;
    }
  for (const THeaderSymbol& r : h.Registers) {
    // Names beginning with an underscore are only noted, never declared or claimed.
    if (r.Name[0] == '_') {
      notes.push_back("register " + r.Name + " begins with \"_\"; left out");
      continue;
    }
    // When Claim refuses the name, the register is left undeclared and the loop goes on; notes is
    // passed to Claim as well.
    if (!names.Claim(r.Name, "register", r.Value, notes)) continue;
    // A register that its own L and H halves cover is their 16-bit view (TMR1, CCPR1).
    auto low = registerAt.find(r.Name + "L");
    auto high = registerAt.find(r.Name + "H");
    // For example, TMR1 at 0x00E with TMR1L at 0x00E and TMR1H at 0x00F becomes unsigned int. If
    // either half is missing or lies elsewhere, the register stays a char.
    bool pair = low != registerAt.end() && high != registerAt.end() && low->second == r.Value &&
                high->second == r.Value + 1;
    text += std::string("register volatile unsigned ") + (pair ? "int " : "char ") + r.Name +
            " absolute " + Hex(r.Value, 3) + ";\n";
  }

  text += "\n// " + scratchCaption + "\n";
  // With firstScratch 0x70, STACK_0 lands at 0x70 and STACK_15 at 0x7F; on a clash the text
  // already holds the earlier declarations.
  for (int n = 0; n < 16; ++n) {
    std::string reg = "STACK_" + std::to_string(n);
    if (!names.Claim(reg, "register", firstScratch + n, notes)) {
      error = "the header already declares " + reg;
      return false;
    }
    text += "register volatile unsigned char " + reg + " absolute " + Hex(firstScratch + n, 3) + ";\n";
  }
  return true;
}

}  // namespace dedavi
