/*
 * Decodes the code records into the simulator's program image in two passes. The first lays every
 * readable word into little-endian program bytes, and lets a two-word instruction's second word
 * overwrite the next record's place. The second decodes each record's action from its text and
 * those bytes. It then marks the skips that must pass two words.
 */
#include "debug/Pic18ProgramImage.h"

#include <optional>
#include <string_view>

#include "compiler/Pic18InstructionSet.h"
#include "debug/Pic16ProgramImage.h"

namespace dedavi {

TPic18ProgramImage BuildPic18Image(const std::vector<TCodeRecord>& records) {
  TPic18ProgramImage image;
  image.Words.resize(records.size());
  image.Bytes.assign(records.size() * 2, 0);
  // Two bytes per record, low byte first: word 0xEC12 at record 3 puts 0x12 in byte 6 and 0xEC in
  // byte 7.
  auto setBytes = [&](std::size_t index, std::uint16_t word) {
    if (index >= records.size()) return;
    image.Bytes[2 * index] = static_cast<std::uint8_t>(word & 0xFF);
    image.Bytes[2 * index + 1] = static_cast<std::uint8_t>(word >> 8);
  };
  // Words of program memory first: a later record may be the filler of an earlier second word.
  std::vector<bool> secondFilled(records.size(), false);
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::string_view text = records[i].CodeWord;
    const std::size_t tab = text.find('\t');
    std::optional<std::uint32_t> first = ParseCodeWord(text.substr(0, tab));
    // A record already filled as an earlier instruction's second word keeps that value instead of
    // its own text.
    if (first && !secondFilled[i]) setBytes(i, static_cast<std::uint16_t>(*first));
    if (tab != std::string_view::npos && i + 1 < records.size()) {
      if (std::optional<std::uint32_t> second = ParseCodeWord(text.substr(tab + 1))) {
        setBytes(i + 1, static_cast<std::uint16_t>(*second));
        secondFilled[i + 1] = true;
      }
    }
  }
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TCodeRecord& rec = records[i];
    TPic18Word& word = image.Words[i];
    word.FileIndex = rec.FileIndex;
    word.Line = rec.Line;
    const std::string_view text = rec.CodeWord;
    const std::size_t tab = text.find('\t');
    std::optional<std::uint32_t> code = ParseCodeWord(text.substr(0, tab));
    // Records rejected here keep the default Action, kPic18ActionBadWord, and Code 0.
    if (!code || *code > 0xFFFF || rec.Opcode < 0 || rec.Opcode > kPic18OpcodeCount) continue;
    word.Code = static_cast<std::uint16_t>(*code);
    if (IsPic18TwoWord(rec.Opcode)) {
      // The second word: beside the first, or in the next record's place.
      if (tab != std::string_view::npos) {
        std::optional<std::uint32_t> second = ParseCodeWord(text.substr(tab + 1));
        if (!second || *second > 0xFFFF) continue;
        word.Second = static_cast<std::uint16_t>(*second);
      } else if (i + 1 < records.size()) {
        // The first pass already put the next record's word into these bytes, whether from its own
        // text or an earlier second word.
        word.Second = static_cast<std::uint16_t>(image.Bytes[2 * i + 2] | image.Bytes[2 * i + 3] << 8);
      } else {
        continue;
      }
      if (rec.Opcode == kPic18LFSR && ((word.Code >> 4) & 3) == 3) continue;  // no FSR3
    }
    word.Action = static_cast<std::uint8_t>(rec.Opcode);
    // A counted delay loop: DECFSZ f,F and then the text of a BRA back to it.
    if (rec.Opcode == kPic18DECFSZ && Pic18Dest(word.Code) == 1 && i + 1 < records.size() &&
        records[i + 1].CodeWord == "D7FE")
      word.Action = kPic18ActionDelayLoop;
  }
  // The last record has no successor and keeps SkipsTwoWords false; a next word that failed to
  // decode never counts as two-word.
  for (std::size_t i = 0; i + 1 < records.size(); ++i)
      image.Words[i].SkipsTwoWords = image.Words[i + 1].Action < kPic18ActionDelayLoop &&
                                     IsPic18TwoWord(image.Words[i + 1].Action);
  return image;
}

}  // namespace dedavi
