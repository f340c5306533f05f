#pragma once
// The output writer's family-independent part: it loads the linked debug information, has every
// instruction record encoded into its machine words by the family writer, writes the words back,
// builds the program-memory image and writes the Intel HEX file with the EEPROM data and the
// configuration words.

#include <cstdint>
#include <string>
#include <vector>

#include "compiler/TVLFile.h"
#include "link/Tvl2HexLinker.h"
#include "project/ConfigOptions.h"

namespace dedavi {

// One program-memory word of the image.
struct THexCodeAndAddress {
  std::string Code;     // four hexadecimal digits, most significant first
  int32_t Address = 0;  // word index
};

class Ttvl2hexVM {
 public:
  explicit Ttvl2hexVM(TTvl2HexLinker& linker) : Linker(linker) {}
  virtual ~Ttvl2hexVM() = default;
  Ttvl2hexVM(const Ttvl2hexVM&) = delete;
  Ttvl2hexVM& operator=(const Ttvl2hexVM&) = delete;

  TTvl2HexLinker& Linker;
  TNewTVLFile DbgFile;
  std::vector<THexCodeAndAddress> Image;  // index = word index
  std::vector<std::string> HexLines;
  TConfigValues ConfigWords;              // word address and value, in the project's order
  bool UseEeprom = false;
  std::vector<uint8_t> EepromData;
  std::string CurrentFunction;            // C name from the last function-begin record
  size_t RecordIndex = 0;                 // the record being encoded

  // Encodes only instruction records whose code field is still empty.
  virtual void EncodeRecord(TTVLStructure& record);
  // Loads the .dbg file, encodes every record, and when no error was reported saves the file
  // back, builds the image and writes the HEX file. Messages go through the linker, which the
  // caller asks for its error count afterwards.
  virtual void Generate();
  virtual void BuildImage();
  virtual void WriteHex() = 0;

  // The machine words of an opcode as a family writes them: four upper-case digits each,
  // two-word instructions separated by a tab.
  static std::string HexWord(uint32_t word);

 protected:
  virtual int OpcodeCount() const = 0;
  // The machine words of a record whose opcode is in range.
  virtual std::string Encode(TTVLStructure& record) = 0;
  // Image index of a code address.
  virtual int32_t WordIndex(int32_t address) const = 0;
  virtual int32_t ImageWords() const = 0;  // how many words program memory can hold
  virtual std::string ErasedWord() const = 0;

  // Messages about an instruction carry its line and source file.
  void Error(const TTVLStructure& record, const std::string& part1, const std::string& part2 = {});
  void Warning(const TTVLStructure& record, const std::string& part1, const std::string& part2 = {});

  // The two bytes of an image word, low byte first; an unreadable word is reported and written
  // erased.
  std::string WordBytesLowFirst(size_t index);
  // Appends the end-of-file record and writes the file when no error was reported.
  void FinishHex();
};

// A whole decimal or hexadecimal ("0x", "$") number, as operands spell them.
bool ParseOperandNumber(const std::string& text, int64_t& value);

// The signed distance of a "$" operand: "$" alone is 0; then blanks, a sign ("+" forward, any
// other character backward), blanks and decimal digits.
int64_t DollarDistance(const std::string& operand);

}  // namespace dedavi
