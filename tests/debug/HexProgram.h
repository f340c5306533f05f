#pragma once
// Program words read back from an Intel HEX file and turned into simulator records, for tests
// that assemble with gpasm and run the result in our simulator.

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Pic16TestProgram.h"
#include "compiler/Pic16InstructionSet.h"
#include "debug/CodeRecord.h"

namespace dedavi::test {

// Program words from an Intel HEX file (program memory only).
inline std::map<unsigned, std::uint16_t> ReadHexWords(const std::string& hexFile) {
  std::map<unsigned, std::uint16_t> words;
  std::ifstream in(hexFile);
  std::string line;
  unsigned upper = 0;
  while (std::getline(in, line)) {
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t i) { return static_cast<unsigned>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    unsigned count = byte(0), addr = byte(1) << 8 | byte(2), type = byte(3);
    if (type == 4) upper = byte(4) << 8 | byte(5);
    if (type != 0) continue;
    for (unsigned i = 0; i + 1 < count; i += 2) {
      unsigned byteAddr = (upper << 16) + addr + i;
      if (byteAddr < 0x4000) words[byteAddr / 2] = static_cast<std::uint16_t>(byte(4 + i) | byte(5 + i) << 8);
    }
  }
  return words;
}

// Records for the simulator: the opcode by our decoder and the code word as the linker writes it.
inline std::vector<TCodeRecord> RecordsOfWords(const std::map<unsigned, std::uint16_t>& words) {
  std::vector<TCodeRecord> records(words.empty() ? 0 : words.rbegin()->first + 1);
  for (std::size_t pc = 0; pc < records.size(); ++pc) {
    auto it = words.find(static_cast<unsigned>(pc));
    std::uint16_t w = it == words.end() ? 0 : it->second;
    records[pc].Kind = 210;
    records[pc].Address = static_cast<int>(pc);
    records[pc].Opcode = Pic16Decode(w);
    records[pc].CodeWord = Hex4(w);
  }
  return records;
}

}  // namespace dedavi::test
