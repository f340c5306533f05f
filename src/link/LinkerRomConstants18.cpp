// PIC18 constants in program memory: each program-memory object the code uses gets a ROM
// address (fixed ones before the functions are placed, the rest after), its initial bytes are
// read from its unit and written as DATA records, and a block object keeps later placement and
// the ROM check off its bytes.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

bool IsRomConstant(const TIntermObj* object) { return object && object->Storage == skReadOnly; }

std::string Hex2(unsigned byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[(byte >> 4) & 0xF], kDigits[byte & 0xF]};
}

}  // namespace

TIntermObj* TNewLinker::FindRomConstant(const std::string& asmName) {
  for (const auto& entry : Globals)
    if (IsRomConstant(entry.Object) && SameText(entry.Object->AsmName, asmName)) return entry.Object;
  for (const auto& entry : MainTree) {
    if (!entry.Object) continue;
    for (const auto* list : {&entry.Object->Params, &entry.Object->Locals})
      for (TIntermObj* o : *list)
        if (IsRomConstant(o) && SameText(o->AsmName, asmName)) return o;
  }
  return nullptr;
}

void TNewLinker::PlaceRomConstants(bool fixedAddress) {
  // Every address first: an initialiser may point at a constant placed after it.
  std::vector<TIntermObj*> placed;
  for (const auto& used : UsedConsts) {
    TIntermObj* constant = FindRomConstant(used);
    if (!constant || (constant->Address >= 0) != fixedAddress || constant->Size <= 0) continue;
    const int32_t line = std::max(constant->Line, 1);
    int32_t address = constant->Address;
    if (fixedAddress) {
      if (McuInfo->PageOf(address) < 0 || McuInfo->PageOf(address + constant->Size) < 0) {
        ReportError(0, line, constant->FileName, "Const address cannot fit ", std::to_string(address));
        continue;
      }
      if (OverlapsOther("?" + constant->AsmName, address, address + constant->Size - 1))
        ReportError(0, line, constant->FileName, "Invalid ORG ", std::to_string(address));
    } else {
      address = FirstFit(constant->Size);
    }
    if (address < 0) {
      ReportError(0, line, constant->FileName, "Not enough ROM for [" + constant->Ident + "]", "");
      continue;
    }
    if (address % 2 != 0) ++address;  // table reads fetch words
    constant->Address = address;
    TLinkerIntermediateObj* block = NewObject();
    block->Ident = "?" + constant->AsmName;
    block->AsmName = block->Ident;
    block->FileName = constant->FileName;
    block->RomAddress = address;
    block->RomEnd = address + constant->Size - 1;
    block->LastOffset = constant->Size - 1;  // for the ROM check, which has no code records to count
    block->HasOrg = 1;
    MainTree.Append(block->Ident, block, 0);
    Functions.Append(block->Ident, block);
    placed.push_back(constant);
  }
  for (TIntermObj* constant : placed) WriteRomConstant(*constant);
}

// The initial bytes of a constant from its unit's value records, as DATA records of two bytes.
void TNewLinker::WriteRomConstant(const TIntermObj& constant) {
  const int32_t line = std::max(constant.Line, 1);
  const std::string path = FindUnit(constant.FileName);
  if (path.empty()) {
    ReportError(0, line, constant.FileName, "not found tvl file: ", ChangeFileExt(constant.FileName, ".tvl"));
    return;
  }
  if (!SameText(path, UnitCache.FileName)) {
    UnitCache.FileName.clear();
    bool loaded = false;
    try {
      loaded = UnitCache.LoadFromFile(path) == 0;
    } catch (const std::exception&) {
      loaded = false;
    }
    if (!loaded) {
      UnitCache.Clear();
      ReportError(0, line, constant.FileName, "Corrupted tvl file: ", constant.FileName);
      return;
    }
    UnitCache.FileName = path;
  }
  size_t at = TNewTVLFile::npos;
  for (size_t i = 0; i < UnitCache.Count() && at == TNewTVLFile::npos; ++i)
    if (UnitCache[i].Kind() == rkConstant && SameText(UnitCache[i].Strs[2], constant.AsmName)) at = i;
  if (at == TNewTVLFile::npos) {
    ReportError(0, line, constant.FileName, "Corrupted tvl file: ", constant.FileName);
    return;
  }
  const std::string invalid = "Invalid TVL (const array= " + constant.AsmName + ")";
  std::vector<uint8_t> bytes;
  const auto size = static_cast<size_t>(constant.Size);
  bool valueSeen = false;
  for (size_t i = at + 1; i < UnitCache.Count() && bytes.size() < size; ++i) {
    const TTVLStructure& r = UnitCache[i];
    // An array's, pointer's or struct's type description comes between the constant and its value.
    const bool describesType = r.Kind() == rkDerivedType || r.Kind() == rkType || r.Kind() == rkEnumConst;
    if (!valueSeen && describesType) continue;
    if (r.Kind() == rkConstBytes || r.Kind() == rkConstAddress) valueSeen = true;
    if (r.Kind() == rkConstBytes) {
      // A count of 0 marks a scalar, whose value fills the four byte fields.
      const int32_t count = r.Ints[5] > 0 ? std::min(r.Ints[5], 4) : 4;
      for (int32_t k = 0; k < count && bytes.size() < size; ++k) bytes.push_back(static_cast<uint8_t>(r.Ints[1 + k]));
    } else if (r.Kind() == rkConstAddress) {
      const TNameOffset target = SplitOffsetName(Trim(r.Strs[0]));
      int64_t value = 0;
      int32_t width = 0;
      if (const TIntermObj* pointed = FindRomConstant(target.Name); pointed && pointed->Address >= 0) {
        value = pointed->Address + target.Offset;
        width = 3;
      } else if (const int32_t ram = AddressOf(r.Strs[0]); ram >= 0) {
        value = ram;
        width = 2;
      } else if (const TLinkerIntermediateObj* function = FindCallTarget(target.Name); function && function->RomAddress >= 0) {
        // A function pointer: the code address the indirect call takes, then the address of the
        // function's parameter block (0 when it has none), as the code stores one.
        value = function->RomAddress;
        width = 3;
        if (r.Ints[1] == 5) {
          const std::string name = target.Name.starts_with("_") ? target.Name.substr(1) : target.Name;
          value |= static_cast<int64_t>(std::max(AddressOf("FARG_" + name), 0)) << 24;
          width = 5;
        }
      }
      if (width == 0 || width != r.Ints[1]) {
        ReportError(0, line, constant.FileName, invalid, "");
        return;
      }
      for (int32_t k = 0; k < width && bytes.size() < size; ++k) bytes.push_back(static_cast<uint8_t>(value >> (8 * k)));
    } else {
      break;  // the next object: the value records ran out, the rest is zero
    }
  }
  bytes.resize(size, 0);
  int32_t address = constant.Address;
  for (size_t k = 0; k < bytes.size(); k += 2, address += 2) {
    TTVLStructure& data = RomConstRecords.Add(rkInstruction);
    data.Ints[1] = 0;
    data.Ints[2] = line;
    data.Ints[5] = std::max(SourceFileIndex(constant.FileName), 0);
    data.Ints[6] = address;
    if (k + 1 < bytes.size()) {
      data.Strs[0] = "DATA " + constant.AsmName;
      data.Strs[5] = Hex2(bytes[k + 1]) + Hex2(bytes[k]);
    } else {
      data.Strs[0] = "DATA";
      data.Strs[5] = "FF" + Hex2(bytes[k]);
    }
  }
}

}  // namespace dedavi
