#pragma once
// gpdasm's listing read back by address, for the writer tests that check our words against it.

#include <cstdint>
#include <map>
#include <sstream>
#include <string>

#include "project/TextUtil.h"

namespace dedavi::test {

struct TDisassembled {
  uint16_t Word;
  std::string Mnemonic;
  std::string Operands;
};

// "0004:  1b8c  btfsc   0x0c, 0x7" lines by address (bytes on PIC18, where a second word has
// no mnemonic and is left out).
inline std::map<int32_t, TDisassembled> ParseGpdasm(const std::string& text) {
  std::map<int32_t, TDisassembled> out;
  for (const std::string& line : SplitLines(text)) {
    std::istringstream in(line);
    std::string address, word, mnemonic, operands;
    if (!(in >> address >> word >> mnemonic) || address.size() < 2 || address.back() != ':') continue;
    std::getline(in, operands);
    out[std::stoi(address, nullptr, 16)] = {static_cast<uint16_t>(std::stoi(word, nullptr, 16)), UpperCase(mnemonic),
                                            Trim(operands)};
  }
  return out;
}

}  // namespace dedavi::test
