#pragma once
// One machine-independent instruction: a three-address record the front end appends to the
// instruction list, the optimizer rewrites in place and a code generator walks once. Operands
// point at intermediate objects and never own them.

#include <cstdint>
#include <string>

#include "compiler/IntermObj.h"

namespace dedavi {

enum TMIRKind : uint8_t {
  mkEmpty = 0,         // a new record, or one the optimizer has emptied; produces nothing
  mkOperation = 2,     // Dest <- Op(Src1 [, Src2])
  mkGoto = 3,          // jump to label Text
  mkIfGoto = 4,        // jump to label Text when Op on Src1 [, Src2] holds
  mkCall = 5,          // call function Src1 (named Text); Dest receives the result
  mkReturn = 6,        // Dest: the returned value, or none
  mkConsumed = 7,      // translated together with its predecessor; ends a basic block
  mkLabel = 8,         // defines label Text
  mkBegin = 9,         // start of function Src1
  mkEnd = 10,          // end of function Src1
  mkAsm = 11,          // one line of assembly text; TypeClass is the asm flag
  mkLogicalEnd = 12,   // end marker of a short-circuit chain
  mkGosub = 13,        // reserved subroutine jump to label Text; generates nothing
};

enum TMIROp : uint8_t {
  moAdd = 0,
  moSub = 1,
  moMul = 2,
  moDiv = 3,
  moMod = 4,
  moEq = 5,
  moNe = 6,
  moGt = 7,
  moLt = 8,
  moGe = 9,
  moLe = 10,
  moShr = 11,
  moShl = 12,
  moAnd = 13,
  moOr = 14,
  moXor = 15,
  moNot = 16,      // Dest = 1 when Src1 is zero, else 0
  moBitNot = 17,
  moAddr = 18,
  moDeref = 19,    // Src1 is the pointer, Pointer the indirect object standing for *p
  moCast = 20,     // between an integer type and the floating type
  moCheck = 21,    // test Src1 for zero
  moRead = 22,     // read access with no code of its own
  moAssign = 23,
  moNeg = 24,      // numbered but never produced; no generator handles it
  moSetBit = 25,
  moNone = 28,
};

inline bool IsBinaryOp(uint8_t op) { return op <= moXor; }
inline bool IsComparisonOp(uint8_t op) { return op >= moEq && op <= moLe; }
// Operations that read Src1 only (moNeg included: it is part of the numbering).
inline bool IsUnaryOp(uint8_t op) { return op >= moNot && op <= moSetBit; }

struct TinstMIR {
  int32_t FileIndex = 0;     // index into the list's SourceFiles
  int32_t Line = 0;          // 1-based source line
  int32_t TypeClass = 0;     // type code (0..7, 15) the operation is done in; for mkAsm the asm
                             // flag: 1 = line of a user's asm block, 0 = compiler text
  bool OpTyped = true;       // false: narrowed to Dest, the generator derives the class from it
  uint8_t Kind = mkEmpty;
  std::string Text;          // label, callee name or assembly text
  TIntermObj* Dest = nullptr;
  TIntermObj* Src1 = nullptr;
  TIntermObj* Src2 = nullptr;
  TIntermObj* Pointer = nullptr;     // moDeref: the indirect object
  TIntermObj* Src1Retype = nullptr;  // read Src1 with this object's type and size
  TIntermObj* Src2Retype = nullptr;
  // Where the optimizer let this operation write a variable in place of a narrowed temporary:
  // the width it computes in. It belongs to this operation, as other operations write that
  // variable in full; 0: Dest's own EffectiveWidth.
  int32_t DestWidth = 0;
  uint8_t Op = moNone;
};

inline int32_t DestWidthOf(const TinstMIR& ins) { return ins.DestWidth ? ins.DestWidth : ins.Dest->EffectiveWidth; }

}  // namespace dedavi
