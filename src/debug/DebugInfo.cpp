/*
 * Turns a linked debug file into the tables a debugger uses. One pass over the records collects
 * watch variables, attaches structured types built by the TVL reader, and gathers instructions
 * plus the extra records their second code word or tabbed code text need. A second pass places
 * each at index address / step, so the index equals the program counter and gaps hold fillers.
 * Out-of-range addresses and duplicate variable keys go to Problems instead of failing the load.
 */
#include "debug/DebugInfo.h"

#include <algorithm>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"
#include "compiler/TVLRecordKinds.h"
#include "link/TVLReader.h"

namespace dedavi {
namespace {

// Field positions in the record: Ints 1, 2, 5 and 6 hold opcode, line, file index and address;
// Strs 0 to 2 hold the operands and Strs 5 the code word.
TCodeRecord InstructionOf(const TTVLStructure& r) {
  TCodeRecord rec;
  rec.Kind = r.Kind();
  rec.Opcode = r.Ints[1];
  rec.Line = r.Ints[2];
  rec.FileIndex = r.Ints[5];
  rec.Address = r.Ints[6];
  for (int i = 0; i < 3; ++i) rec.Operands[static_cast<size_t>(i)] = r.Strs[static_cast<size_t>(i)];
  rec.CodeWord = r.Strs[5];
  return rec;
}

std::unique_ptr<TWatchClass> WatchOf(const TTVLStructure& r) {
  auto watch = std::make_unique<TWatchClass>();
  watch->Kind = r.Ints[1];
  watch->Size = r.Ints[2];
  watch->LiveFrom = r.Ints[3];
  watch->LiveTo = r.Ints[4];
  watch->FrameOffset = r.Ints[5];
  watch->RawAddress = watch->Address = r.Ints[6];
  watch->Name = r.Strs[0];
  watch->Key = r.Strs[2];
  watch->Function = r.Strs[3];
  return watch;
}

bool IsStructured(const TIntermObj* type) {
  return type && (type->TypeCode == tcArray || type->TypeCode == tcStruct || type->TypeCode == tcUnion);
}

std::string Hex(int32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%X", static_cast<unsigned>(v));
  return buf;
}

}  // namespace

TCodeRecord FillerRecord(int32_t address) {
  TCodeRecord rec;
  rec.Kind = 0;
  rec.Opcode = 0;
  rec.FileIndex = 1;
  rec.Address = address;
  rec.Operands[0] = "nop";
  rec.CodeWord = "0000";
  return rec;
}

TDebugInfo NormaliseDebugInfo(const TNewTVLFile& file, bool byteAddressedCode, TIntermObjOwner& types) {
  TDebugInfo info;
  const size_t count = file.Count();
  // Source-file records sit at the end of the file; walking back and inserting at the front keeps
  // them in file order.
  for (size_t i = count; i > 0 && file[i - 1].Kind() == rkSourceFile; --i)
    info.FileNames.insert(info.FileNames.begin(), file[i - 1].Strs[0]);
  if (count > 0 && file[0].Kind() == rkDevice) {
    info.IcdBuild = file[0].Ints[1] == 1;
    info.DeviceName = file[0].Strs[0];
  }

  // Instructions in file order, each followed by the records made for its second word.
  const int32_t step = byteAddressedCode ? 2 : 1;
  std::vector<TCodeRecord> code;
  TTvlReader reader(file, types);
  for (size_t i = 0; i < count; ++i) {
    const TTVLStructure& r = file[i];
    switch (r.Kind()) {
      case rkDebugVariable: {
        std::unique_ptr<TWatchClass> watch = WatchOf(r);
        const std::string key = watch->Key;
        // emplace leaves the map untouched when the key is taken, so the first variable stays.
        if (!info.Variables.emplace(key, std::move(watch)).second)
          info.Problems.push_back("variable " + key + " appears twice; the first is kept");
        break;
      }
      case rkVariable: {
        const TIntermObj* type = reader.BuildVariable(i);
        auto it = info.Variables.find(type->AsmName);
        // Only arrays, structs and unions are attached, and only to a watch already read from an
        // earlier debug-variable record.
        if (it != info.Variables.end() && IsStructured(type)) it->second->TypeInfo = type;
        break;
      }
      case rkInstruction:
      case rkAsmInstruction: {
        TCodeRecord rec = InstructionOf(r);
        const int32_t index = r.Ints[5];
        if (index >= 0 && static_cast<size_t>(index) < info.FileNames.size())
          info.CodeLines.push_back({info.FileNames[static_cast<size_t>(index)], rec.Line});
        code.push_back(rec);
        // A second code word becomes its own data-word record one step further on, so that address
        // has a record too.
        if (!r.Strs[6].empty()) {
          TCodeRecord second;
          second.Kind = 0;
          second.FileIndex = 1;
          second.Address = rec.Address + step;
          second.CodeWord = r.Strs[6];
          code.push_back(second);
        }
        // Code word text containing a tab gets a nop filler at the next address that carries the
        // instruction's file and line.
        if (rec.CodeWord.find('\t') != std::string::npos) {
          TCodeRecord filler = FillerRecord(rec.Address + step);
          filler.Kind = rkInstruction;
          filler.FileIndex = rec.FileIndex;
          filler.Line = rec.Line;
          code.push_back(filler);
        }
        break;
      }
      default:  // member lists stay in the file for the reader; the rest is of no use here
        break;
    }
  }
  if (reader.Corrupted()) info.Problems.push_back("type records: " + reader.FirstProblem());

  // Record index = program counter; a later record at an occupied address wins, as in the HEX.
  int32_t last = -1;
  std::vector<const TCodeRecord*> slots;
  for (const TCodeRecord& rec : code) {
    // With byte addressing, address 0x10 goes to index 8; an address whose index passes
    // kMaxCodeIndex is dropped, not padded up to.
    if (rec.Address < 0 || rec.Address / step > kMaxCodeIndex) {
      info.Problems.push_back("instruction at address " + Hex(rec.Address) + " lies outside program memory");
      continue;
    }
    const auto index = static_cast<size_t>(rec.Address / step);
    if (index >= slots.size()) slots.resize(index + 1, nullptr);
    // Pointers into code stay valid because code no longer changes; a later record for the same
    // index replaces an earlier one.
    slots[index] = &rec;
    last = std::max(last, static_cast<int32_t>(index));
  }
  info.Records.reserve(static_cast<size_t>(last + 1));
  for (int32_t i = 0; i <= last; ++i) {
    const TCodeRecord* rec = slots[static_cast<size_t>(i)];
    // Empty slots get fillers at their own address, i * step.
    info.Records.push_back(rec ? *rec : FillerRecord(i * step));
  }

  // Sorting then unique leaves each file and line once, ordered by file name, then line.
  std::sort(info.CodeLines.begin(), info.CodeLines.end());
  info.CodeLines.erase(std::unique(info.CodeLines.begin(), info.CodeLines.end()), info.CodeLines.end());
  return info;
}

}  // namespace dedavi
