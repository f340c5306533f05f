#include "link/LinkerPointerReach.h"

#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi {

namespace {

bool IsLiteralOpcode(int32_t opcode) {
  switch (opcode) {
    case kPic16MOVLW:
    case kPic16ADDLW:
    case kPic16SUBLW:
    case kPic16IORLW:
    case kPic16XORLW:
    case kPic16ANDLW:
    case kPic16RETLW: return true;
    default: return false;
  }
}

// "@@_buf+2" names _buf; "#table" names program memory, not RAM.
std::string RamNameOf(const std::string& operand) {
  size_t start = 0;
  while (start < operand.size() && operand[start] == '@') ++start;
  if (start < operand.size() && operand[start] == '#') return {};
  std::string name = Trim(operand.substr(start));
  if (const size_t plus = name.find('+'); plus != std::string::npos) name = Trim(name.substr(0, plus));
  return name;
}

bool IsAggregate(const TIntermObj& o) {
  return o.IsArray || o.TypeCode == tcArray || o.TypeCode == tcStruct || o.TypeCode == tcUnion;
}

}  // namespace

TPointerReach::TPointerReach(const TNewTVLFile& output) {
  for (const TTVLStructure& r : output) {
    if (r.Kind() != rkInstruction && r.Kind() != rkAsmInstruction) continue;
    if (!IsLiteralOpcode(r.Ints[1])) continue;
    const std::string name = RamNameOf(r.Strs[0]);
    if (!name.empty()) AddressTaken.insert(name);
  }
}

bool TPointerReach::Needs(const TIntermObj& object) const {
  // The optimizer's unnamed spill area of temporaries is an array only in form: its bytes are
  // read by name, never through the pointer register.
  if (object.Ident.empty() && object.AsmName.empty()) return false;
  return IsAggregate(object) || AddressTaken.count(object.AsmName) > 0;
}

bool TPointerReach::ParametersNeed(const TIntermObj& function) const {
  return AddressTaken.count("FARG_" + function.Ident) > 0;
}

bool TPointerReach::LocalsNeed(const TIntermObj& function) const {
  return AddressTaken.count("FLOC_" + function.Ident) > 0;
}

}  // namespace dedavi
