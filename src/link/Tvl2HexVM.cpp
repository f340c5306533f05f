/*
 * Drives the family-independent part of HEX generation. Generate loads the debug records and walks
 * them in order, keeping RecordIndex and CurrentFunction current for the family's Encode, which
 * fills each instruction record's code field (Strs[5]) with tab-separated four-digit words. Only
 * when the linker counts no errors does it save the records back, and then BuildImage places each
 * record's words at the word index of its code address (Ints[6]), padding gaps with the family's
 * erased word. WordBytesLowFirst and FinishHex are not called here; they serve the derived
 * writer's WriteHex.
 */
#include "link/Tvl2HexVM.h"

#include <charconv>

#include "link/IntelHex.h"
#include "compiler/TVLRecordKinds.h"
#include "project/IniFile.h"
#include "project/Paths.h"

namespace dedavi {

namespace {

bool IsInstruction(const TTVLStructure& r) { return r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction; }

// A line number that is zero or negative becomes 1, so every message about a record carries a
// usable line.
int32_t MessageLine(const TTVLStructure& r) { return r.Ints[2] > 0 ? r.Ints[2] : 1; }

// Splits at every tab and keeps empty pieces: "1234\t5678" gives two words, and "" gives one empty
// word.
std::vector<std::string> SplitWords(const std::string& code) {
  std::vector<std::string> words;
  size_t start = 0;
  for (;;) {
    const size_t tab = code.find('\t', start);
    words.push_back(code.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) return words;
    start = tab + 1;
  }
}

}  // namespace

bool ParseOperandNumber(const std::string& text, int64_t& value) { return ParseInteger(text, value); }

// Index 1 skips the "$". For "$ + 3" the blank is skipped, '+' marks forward and 3 is parsed,
// giving 3; "$-2" gives -2. When no digits follow, from_chars leaves n at 0.
int64_t DollarDistance(const std::string& operand) {
  size_t i = 1;
  const auto skipBlanks = [&] {
    while (i < operand.size() && operand[i] == ' ') ++i;
  };
  skipBlanks();
  if (i >= operand.size()) return 0;
  const bool forward = operand[i] == '+';
  ++i;
  skipBlanks();
  int64_t n = 0;
  std::from_chars(operand.data() + i, operand.data() + operand.size(), n);
  return forward ? n : -n;
}

// Fills the digits from the right, one nibble each, and drops bits above the lowest sixteen: 0x12
// gives "0012".
std::string Ttvl2hexVM::HexWord(uint32_t word) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, word >>= 4) s[static_cast<size_t>(i)] = kDigits[word & 0xF];
  return s;
}

void Ttvl2hexVM::Error(const TTVLStructure& record, const std::string& part1, const std::string& part2) {
  Linker.ReportError(0, MessageLine(record), Linker.FileNameAt(record.Ints[5]), part1, part2);
}

void Ttvl2hexVM::Warning(const TTVLStructure& record, const std::string& part1, const std::string& part2) {
  Linker.ReportWarning(0, MessageLine(record), Linker.FileNameAt(record.Ints[5]), part1, part2);
}

void Ttvl2hexVM::EncodeRecord(TTVLStructure& record) {
  // A record whose code field is already filled keeps its words, so they are never encoded twice.
  if (!IsInstruction(record) || !record.Strs[5].empty()) return;
  const int32_t opcode = record.Ints[1];
  if (opcode < 1 || opcode > OpcodeCount()) {
    // "FFFF" fills the field, so BuildImage still finds a word for this record.
    record.Strs[5] = "FFFF";
    Linker.ReportError(0, MessageLine(record), record.Strs[1], record.Strs[0] + " " + std::to_string(opcode), "Invalid asm");
    return;
  }
  record.Strs[5] = Encode(record);
}

void Ttvl2hexVM::Generate() {
  const std::string path = Linker.DbgPath();
  if (DbgFile.LoadFromFile(path) != 0) {
    Linker.ReportError(0, 1, "", "Cannot read debug information " + path + ":", DbgFile.LastError());
    return;
  }
  CurrentFunction.clear();
  const int64_t last = static_cast<int64_t>(DbgFile.Count()) - 1;
  for (RecordIndex = 0; RecordIndex < DbgFile.Count(); ++RecordIndex) {
    if (!Linker.Progress("Generating Hex ", static_cast<int64_t>(RecordIndex), last)) {
      Linker.ReportError(0, 1, "", "user abort", "");
      return;
    }
    TTVLStructure& record = DbgFile[RecordIndex];
    EncodeRecord(record);
    // Non-instruction records are never encoded, so updating the name here lets the instructions
    // after a function-begin record see its C name.
    if (record.Kind() == rkFunctionBegin) CurrentFunction = record.Strs[0];
  }
  // ErrorCount is the linker's total, so errors from linking or from encoding both keep the .dbg
  // file and the HEX file from being written.
  if (Linker.ErrorCount() > 0) return;
  if (DbgFile.SaveToFile(path) != 0) {
    Linker.ReportError(0, 1, "", "Cannot write file", path);
    return;
  }
  BuildImage();
  WriteHex();
}

void Ttvl2hexVM::BuildImage() {
  Image.clear();
  // Marks which image words some record wrote; every other word is padded afterwards.
  std::vector<bool> filled;
  for (const TTVLStructure& record : DbgFile) {
    if (!IsInstruction(record)) continue;
    const std::vector<std::string> words = SplitWords(record.Strs[5]);
    // A negative address means the record was never placed and is reported below.
    const int32_t first = record.Ints[6] < 0 ? -1 : WordIndex(record.Ints[6]);
    // The whole instruction must fit: with ImageWords 8, a two-word instruction at index 7 gives 7
    // + 2 > 8 and is reported. The int64 sum cannot overflow.
    if (first < 0 || first + static_cast<int64_t>(words.size()) > ImageWords()) {
      Error(record, "Code address out of program memory:", std::to_string(record.Ints[6]));
      continue;
    }
    for (size_t k = 0; k < words.size(); ++k) {
      const size_t index = static_cast<size_t>(first) + k;
      if (index >= Image.size()) {
        Image.resize(index + 1);
        filled.resize(index + 1);
      }
      // Only the first four characters of a word are kept, and a later record at the same index
      // overwrites an earlier one.
      Image[index] = {words[k].substr(0, 4), static_cast<int32_t>(index)};
      filled[index] = true;
    }
  }
  // Image only grows to the highest index written, so no erased words follow the last code word.
  for (size_t i = 0; i < Image.size(); ++i)
    if (!filled[i]) Image[i] = {ErasedWord(), static_cast<int32_t>(i)};
}

std::string Ttvl2hexVM::WordBytesLowFirst(size_t index) {
  // "1234" becomes the bytes 0x12 and 0x34 and is returned as 0x34 then 0x12. A code that is not
  // four characters long is not parsed at all.
  auto bytes = Image[index].Code.size() == 4 ? HexDigitsToBytes(Image[index].Code) : std::nullopt;
  if (!bytes) {
    Linker.ReportError(0, 1, "", "Invalid code word " + Image[index].Code + " at", std::to_string(index));
    bytes = HexDigitsToBytes(ErasedWord());
  }
  return std::string{(*bytes)[1], (*bytes)[0]};
}

void Ttvl2hexVM::FinishHex() {
  // The end record is appended even when errors stop the write.
  HexLines.push_back(":00000001FF");
  if (Linker.ErrorCount() > 0) return;
  std::string text;
  for (const std::string& line : HexLines) text += line + "\n";
  const std::string path = Linker.HexPath();
  std::string target = ResolvePath(path);
  // ResolvePath gives empty when no file of that name exists yet, so a new HEX file goes to the
  // local form of the path.
  if (target.empty()) target = ToLocalPath(path);
  if (!WriteFileText(target, text)) Linker.ReportError(0, 1, "", "Cannot write file", path);
}

}  // namespace dedavi
