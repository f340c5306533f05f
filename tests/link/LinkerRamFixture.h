#pragma once
// A linker state built by hand for the RAM passes: the call trees as the call-graph walk leaves
// them (ordered by depth), functions with their parameters and locals, used globals, a device
// map from a small .tlk text, and the messages the passes report.

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "compiler/IntermObj.h"
#include "link/McuInfo.h"
#include "link/NewLinker.h"
#include "project/ErrorStructure.h"
#include "project/ProjectInfo.h"

namespace dedavi {

// Four 16-byte RAM ranges, one per PIC16 bank, and sixteen scratch registers shared by all.
inline constexpr std::string_view kSmallPic16Map = R"(
#pragma setramspace(0x020, 0x02F)
#pragma setramspace(0x0A0, 0x0AF)
#pragma setramspace(0x120, 0x12F)
#pragma setramspace(0x1A0, 0x1AF)
#pragma setbank(BANK0, 0x000, 0x07F)
#pragma setbank(BANK1, 0x080, 0x0FF)
#pragma setbank(BANK2, 0x100, 0x17F)
#pragma setbank(BANK3, 0x180, 0x1FF)
#pragma setstackrange(0x070, 0x07F)
)";

// A PIC18 with one bank of general-purpose RAM, its access half up to 0x5F, and the special
// registers high in bank 15.
inline constexpr std::string_view kSmallPic18Map = R"(
#pragma setramspace(0x000, 0x0FF)
#pragma setramspace(0x100, 0x1EF)
#pragma setbadramscope(0x180, 0x18F)
#pragma setbank(BANK0, 0x000, 0x0FF)
#pragma setbank(BANK1, 0x100, 0x1FF)
#pragma setaccessbanklow(0x000, 0x05F)
#pragma setaccessbankhigh(0xF60, 0xFFF)
#pragma setstackrange(0x1F0, 0x1FF)
)";

// The committed device maps (tests/link/data is three levels below the source tree).
inline std::string CommittedDeviceMap(const std::string& device) {
  return std::filesystem::path(DEDAVI_TEST_DATA).parent_path().parent_path().parent_path().string() +
         "/data/Defs/" + device + ".tlk";
}

class TRamLinkerState {
 public:
  TProjectInfo Project;
  TMcuInfo Map;
  TNewLinker Linker;
  std::vector<TErrorStructure> Messages;
  std::vector<std::string> ProgressTexts;

  explicit TRamLinkerState(const std::string& device, std::string_view tlkText = kSmallPic16Map) {
    Project.DeviceName = device;
    Map.LoadFromText(tlkText);
    Linker.Project = &Project;
    Linker.McuInfo = &Map;
    Linker.OnMessage = [this](std::unique_ptr<TErrorStructure> m) { Messages.push_back(*m); };
    Linker.OnProgress = [this](const std::string& text, int64_t, bool&, int64_t) { ProgressTexts.push_back(text); };
    Linker.SourceFiles = {"defs.c", "prog.c"};
  }

  // A function at a depth of a tree; the tree must be filled in depth order.
  TLinkerIntermediateObj* Function(TFunctionTree& tree, const std::string& name, int32_t depth,
                                   uint32_t scratchMask = 0) {
    TLinkerIntermediateObj* f = Linker.NewObject();
    f->Ident = name;
    f->AsmName = name;
    f->TypeCode = tcFunction;
    f->IsFunction = true;
    f->Size = 1;
    f->FileName = "prog.c";
    f->Line = 10;
    f->ScratchMask = scratchMask;
    if (!Linker.Functions.Contains(name)) Linker.Functions.Append(name, f);
    tree.Append(name, f, depth);
    return f;
  }

  // A RAM variable of the given size (one byte: unsigned char; two: int; else a byte array).
  TIntermObj* Variable(const std::string& ident, const std::string& asmName, int32_t size, int32_t address = -1) {
    TIntermObj* o = Linker.NewObject();
    o->Ident = ident;
    o->AsmName = asmName;
    o->Size = size;
    o->TypeCode = size == 1 ? tcUChar : size == 2 ? tcInt : size == 4 ? tcLong : tcArray;
    o->IsArray = o->TypeCode == tcArray;
    o->Address = address;
    o->Storage = skRam;
    o->FileName = "prog.c";
    o->Line = 5;
    return o;
  }

  TIntermObj* Local(TLinkerIntermediateObj* f, const std::string& ident, int32_t size, int32_t address = -1) {
    TIntermObj* o = Variable(ident, f->Ident + "_" + ident, size, address);
    o->Role = roLocal;
    o->Owner = f;
    f->Locals.push_back(o);
    return o;
  }
  // A static local: its C name hidden behind the assembly name.
  TIntermObj* StaticLocal(TLinkerIntermediateObj* f, const std::string& ident, int32_t size) {
    TIntermObj* o = Local(f, ident, size);
    o->Ident = o->AsmName;
    o->StorageClass = scStatic;
    return o;
  }
  TIntermObj* Param(TLinkerIntermediateObj* f, const std::string& ident, int32_t size) {
    TIntermObj* o = Variable(ident, "FARG_" + f->Ident + "+" + std::to_string(f->Params.size()), size);
    o->Role = roParameter;
    o->Owner = f;
    f->Params.push_back(o);
    return o;
  }
  // A global the linked code uses.
  TIntermObj* Global(const std::string& ident, int32_t size, int32_t address = -1) {
    TIntermObj* o = Variable(ident, "_" + ident, size, address);
    o->Role = roGlobal;
    Linker.Globals.Append(ident, o);
    Linker.UsedGlobals.AddBack(ident);
    return o;
  }
  // A program-memory constant of the definition unit.
  TIntermObj* Constant(const std::string& ident, int64_t value) {
    TIntermObj* o = Linker.NewObject();
    o->Ident = ident;
    o->AsmName = ident;
    o->TypeCode = tcUInt;
    o->Size = 2;
    o->Storage = skReadOnly;
    o->SetValue(value);
    Linker.Globals.Append(ident, o);
    return o;
  }

  // Allocation and address table, as the link runs them.
  void Allocate() {
    Linker.AllocateRam();
    if (Linker.ErrorCount() == 0) Linker.BuildAddressTable();
  }

  int32_t Address(const std::string& operand) { return Linker.AddressOf(operand); }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const TErrorStructure& m : Messages) texts.push_back(m.Text);
    return texts;
  }
};

}  // namespace dedavi
