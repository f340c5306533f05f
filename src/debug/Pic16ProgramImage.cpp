/*
 * Decodes the normalised records into the simulator's per-address table, parsing each code word
 * once and spotting counted delay loops.
 */
#include "debug/Pic16ProgramImage.h"

#include <cstdio>

#include "compiler/Pic16InstructionSet.h"

namespace dedavi {

std::optional<std::uint32_t> ParseCodeWord(std::string_view text) {
  // More than eight digits would overflow 32 bits, so they are refused.
  if (text.empty() || text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : text) {
    unsigned digit;
    if (c >= '0' && c <= '9') digit = c - '0';
    else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    else return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

std::vector<TPic16Word> BuildPic16Image(const std::vector<TCodeRecord>& records) {
  std::vector<TPic16Word> image(records.size());
  for (std::size_t pc = 0; pc < records.size(); ++pc) {
    const TCodeRecord& rec = records[pc];
    image[pc].FileIndex = rec.FileIndex;
    image[pc].Line = rec.Line;
    std::optional<std::uint32_t> code = ParseCodeWord(rec.CodeWord);
    // An entry skipped here keeps its source position but stays a bad word with code 0.
    if (!code || rec.Opcode < 0 || rec.Opcode > kPic16OpcodeCount) continue;
    TPic16Word& word = image[pc];
    word.Code = static_cast<std::uint16_t>(*code);
    word.Action = static_cast<std::uint8_t>(rec.Opcode);
    // A counted delay loop: the next word is the text of a GOTO back to this DECFSZ.
    if (rec.Opcode == kPic16DECFSZ && Pic16Dest(word.Code) == 1 && pc + 1 < records.size()) {
      char gotoBack[8];
      // The GOTO encoding is 0x2800 plus the 11-bit target: at pc 0x123 the expected text is
      // "2923", compared exactly as four uppercase digits.
      std::snprintf(gotoBack, sizeof gotoBack, "%04X", 0x2800u + static_cast<unsigned>(pc % 2048));
      if (records[pc + 1].CodeWord == gotoBack) word.Action = kPic16ActionDelayLoop;
    }
  }
  return image;
}

}  // namespace dedavi
