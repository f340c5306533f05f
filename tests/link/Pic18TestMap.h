#pragma once
// A hand-written P18F452 memory map for the PIC18 linker tests: 1536 bytes of RAM in banks 0..5
// with the scratch registers at the top of the access half, the access bank split at 0x80, the
// special registers at 0xF80..0xFFF, and 32 KiB of ROM whose first page starts at the
// high-priority interrupt vector.

#include <cstdio>
#include <string>

namespace dedavi {

inline std::string P18F452TestMap() {
  std::string map =
      "#pragma setramspace(0x000, 0x05F)\n"
      "#pragma setramspace(0x080, 0x5FF)\n"
      "#pragma setaccessbanklow(0x000, 0x07F)\n"
      "#pragma setaccessbankhigh(0xF80, 0xFFF)\n"
      "#pragma setstackrange(0x060, 0x07F)\n"
      "#pragma setpage(PAGE0, 0x0008, 0x7FFF)\n";
  for (int bank = 0; bank < 16; ++bank) {
    char line[64];
    std::snprintf(line, sizeof line, "#pragma setbank(BANK%d, 0x%03X, 0x%03X)\n", bank, bank * 0x100, bank * 0x100 + 0xFF);
    map += line;
  }
  return map;
}

}  // namespace dedavi
