#pragma once
// Hand-made linked debug information for PIC16 programs, written the way the linker and the HEX
// writer leave it: device record first, instructions with addresses and code words, variables,
// the source-file table last.

#include <string>

#include "Pic16TestProgram.h"
#include "Pic18TestProgram.h"
#include "link/LinkedDbgFixture.h"

namespace dedavi::test {

// One encoded PIC16 instruction at the builder's running address ("movlw 5", "call 8").
inline TDbgBuilder& Code(TDbgBuilder& b, const std::string& text) {
  TCodeRecord rec = AssembleLine(text);
  b.Instr(rec.Opcode, rec.Operands[0], rec.Operands[1]);
  b.File.Last().Strs[5] = rec.CodeWord;
  return b;
}

// main.c sets x, calls f in sub.c, then counts x up for ever; addresses 6 and 7 hold no code.
//   0 goto 1 (main.c:2)   1 movlw 5, 2 movwf 0x20 (main.c:3)   3 call 8 (main.c:4)
//   4 incf 0x20,F (main.c:5)   5 goto 4 (main.c:6)
//   8 movlw 0x34, 9 movwf 0x21 (sub.c:10)   10 return (sub.c:11)
// Variables: x at 0x20, y at 0x21 (f's local), n (two bytes, signed) at 0x22.
inline TDbgBuilder CounterProgram(const std::string& device = "P16F877A") {
  TDbgBuilder b(device);
  b.Function("main", 0).Line("main.c", 2, 0);
  Code(b, "goto 1");
  b.Line("main.c", 3, 0);
  Code(b, "movlw 5");
  Code(b, "movwf 0x20");
  b.Line("main.c", 4, 0);
  Code(b, "call 8");
  b.Line("main.c", 5, 0);
  Code(b, "incf 0x20,F");
  b.Line("main.c", 6, 0);
  Code(b, "goto 4");
  b.EndFunction();
  b.Function("f", 8).Line("sub.c", 10, 1);
  Code(b, "movlw 0x34");
  Code(b, "movwf 0x21");
  b.Line("sub.c", 11, 1);
  Code(b, "return");
  b.EndFunction();
  b.Variable("x", "_x", 0x20);
  b.Variable("y", "f_y", 0x21);
  b.File.Last().Strs[3] = "f";
  b.Variable("n", "_n", 0x22, 2);
  b.File.Last().Ints[1] = 4;  // two-byte signed integer
  b.MemorySizes(368, 8192);
  b.SourceFile(0, "main.c").SourceFile(1, "sub.c");
  return b;
}

// One encoded PIC18 instruction at the builder's running byte address ("movlw 5", "call 0x10").
inline TDbgBuilder& Code18(TDbgBuilder& b, const std::string& text) {
  const std::vector<TCodeRecord> records = AssemblePic18Line(text, 0);
  const TCodeRecord& rec = records.front();
  b.Instr(rec.Opcode, rec.Operands[0], rec.Operands[1], rec.Operands[2], 2 * static_cast<int32_t>(records.size()));
  b.File.Last().Strs[5] = rec.CodeWord;
  return b;
}

// The counter program on a PIC18, at byte addresses:
//   0 goto 4 (main.c:2)   4 movlw 5, 6 movwf 0x20 (main.c:3)   8 call 0x10 (main.c:4)
//   0x0C incf 0x20 (main.c:5)   0x0E bra 0x0C (main.c:6)
//   0x10 movlw 0x34, 0x12 movwf 0x21 (sub.c:10)   0x14 return (sub.c:11)
inline TDbgBuilder CounterProgram18(const std::string& device = "P18F452") {
  TDbgBuilder b(device);
  b.Function("main", 0).Line("main.c", 2, 0);
  Code18(b, "goto 0x04");
  b.Line("main.c", 3, 0);
  Code18(b, "movlw 5");
  Code18(b, "movwf 0x20,0");
  b.Line("main.c", 4, 0);
  Code18(b, "call 0x10");
  b.Line("main.c", 5, 0);
  Code18(b, "incf 0x20,1,0");
  b.Line("main.c", 6, 0);
  Code18(b, "bra -2");
  b.EndFunction();
  b.Function("f", 0x10).Line("sub.c", 10, 1);
  Code18(b, "movlw 0x34");
  Code18(b, "movwf 0x21,0");
  b.Line("sub.c", 11, 1);
  Code18(b, "return 0");
  b.EndFunction();
  b.Variable("x", "_x", 0x20);
  b.Variable("y", "f_y", 0x21);
  b.MemorySizes(1536, 16384);
  b.SourceFile(0, "main.c").SourceFile(1, "sub.c");
  return b;
}

}  // namespace dedavi::test
