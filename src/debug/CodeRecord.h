#pragma once
// What a debugger needs of one program word of the debug information, and of one row of the
// breakpoint list. The loader of the debug information fills the records, normalised so that the
// record index is the program counter.

#include <array>
#include <string>
#include <string_view>

namespace dedavi {

struct TCodeRecord {
  int Kind = 0;       // 210/211 instruction; 0 filler or second code word
  int Opcode = 0;     // index into the family's mnemonic table; 0 = data word
  int FileIndex = 1;  // into the debugger's FileNames
  int Line = 0;
  int Address = 0;
  std::array<std::string, 3> Operands;  // as written by the code generator
  std::string CodeWord;                 // the machine word as hexadecimal text
};

// One row of the breakpoints window.
struct TBreakpointRow {
  std::string Caption;  // file name
  std::string Line;     // editor line as decimal text; empty for advanced breakpoints
  int Data = 0;         // source line, or the negated program address of a listing breakpoint
};

// The history line of one executed record: mnemonic (or "DATA" for a data word) and operands.
inline std::string TraceLine(std::string_view mnemonic, const TCodeRecord& record) {
  std::string text = "\t\t";
  text += mnemonic.empty() ? std::string_view("DATA") : mnemonic;
  text += '\t';
  text += record.Operands[0];
  for (size_t i = 1; i < record.Operands.size(); ++i)
    if (!record.Operands[i].empty()) text += ", " + record.Operands[i];
  return text;
}

}  // namespace dedavi
