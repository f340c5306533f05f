// Initial values stored by code: the non-static locals with an initializer list at every entry
// of their function, and the unit's initialized RAM variables in its "GlobalIni" function.
// The stores are written as assembly lines, so each line is one instruction record.

#include <algorithm>

#include "codegen/P16CodeGen.h"
#include "codegen/P16Operands.h"
#include "compiler/MIRMachine.h"
#include "project/TextUtil.h"

namespace dedavi {

namespace {

int32_t ElementBytes(const TIntermObj& e) {
  if (e.Size > 0) return e.Size;
  const int32_t size = ScalarSizeOfCode(e.TypeCode);
  return size > 0 ? size : 1;
}

std::string Byte(const std::string& v, int32_t i) { return v + "+" + std::to_string(i); }

// The stores of an address element: target t's address, byte by byte, as the element's width
// asks. A function's code address has `codeBytes` bytes; a function pointer's further bytes
// address the callee's parameter block (none for a callee without parameters, zero beyond the
// block address).
void AddressLines(const TIntermObj& e, const std::string& v, int32_t at, int32_t codeBytes,
                  std::vector<std::string>& out) {
  const TIntermObj& t = *e.TypeLink;
  const bool function = IsFunctionObject(t);
  const std::string prefix = function || t.Storage != skRam ? "#" : "";
  // The element names the address with any offset into t ("_buf+2").
  const std::string name = e.AsmName.empty() ? t.AsmName : e.AsmName;
  const int32_t bytes = ElementBytes(e);
  const int32_t blockBytes = codeBytes - 1;  // a RAM address is one byte shorter than a code one
  for (int32_t k = 0; k < bytes; ++k) {
    std::string value = std::string(static_cast<size_t>(k), '@') + prefix + name;
    if (function && k >= codeBytes) {
      const int32_t blockByte = k - codeBytes;
      if (blockByte >= blockBytes) {
        out.push_back("CLRF\t" + Byte(v, at + k));
        continue;
      }
      if (t.Params.empty()) continue;
      value = std::string(static_cast<size_t>(blockByte), '@') + "FARG_" + FrameOwnerName(t);
    }
    out.push_back("MOVLW\t" + value);
    out.push_back("MOVWF\t" + Byte(v, at + k));
  }
}

}  // namespace

std::vector<std::string> TP16CodeGen::InitialisationLines(const TIntermObj& v) const {
  std::vector<std::string> out;
  const std::string& name = v.AsmName;
  if (v.InitList.empty()) {
    const int32_t bytes = std::min(OperandBytes(v), 4);
    for (int32_t i = 0; i < bytes; ++i) {
      out.push_back("MOVLW\t" + std::to_string(v.ValueBytes[static_cast<size_t>(i)]));
      out.push_back("MOVWF\t" + Byte(name, i));
    }
    return out;
  }
  int32_t at = 0;
  for (const TIntermObj* e : v.InitList) {
    if (!e) continue;
    const int32_t bytes = ElementBytes(*e);
    if (e->TypeCode == tcUnresolved) {
      for (int32_t k = 0; k < bytes; ++k) out.push_back("CLRF\t" + Byte(name, at + k));
    } else if (IsAddressConstant(*e)) {
      AddressLines(*e, name, at, CodeAddressBytes(), out);
    } else {
      // Only four value bytes exist; a wider element's rest is zero.
      for (int32_t k = 0; k < bytes; ++k) {
        const int value = k < 4 ? e->ValueBytes[static_cast<size_t>(k)] : 0;
        out.push_back("MOVLW\t" + std::to_string(value));
        out.push_back("MOVWF\t" + Byte(name, at + k));
      }
    }
    at += bytes;
  }
  return out;
}

void TP16CodeGen::EmitLocalInitialisation(TIntermObj* local) {
  if (!local) return;
  for (const std::string& line : InitialisationLines(*local)) EmitAsmLine(line, 0);
  for (const TIntermObj* e : local->InitList)
    if (e && IsAddressConstant(*e)) ReferenceProgramMemoryTable(*e->TypeLink);
}

void TP16CodeGen::EmitGlobalInitialisation() {
  if (!GlobalVariables) return;
  const std::vector<std::string>* files = SourceFiles ? SourceFiles : (Program ? &Program->SourceFiles : nullptr);
  const int32_t savedLine = CurLine;
  const int32_t savedFile = CurFileIndex;
  LastInitialisedLine = 0;
  for (TIntermObj* v : *GlobalVariables) {
    if (!v) continue;
    // The stores carry the declaration's position, so the debugger shows them there.
    CurLine = v->Line;
    if (files) {
      for (size_t i = 0; i < files->size(); ++i)
        if (SameText((*files)[i], v->FileName)) {
          CurFileIndex = static_cast<int32_t>(i);
          break;
        }
    }
    if (v->Storage != skRam) continue;
    EmitLocalInitialisation(v);
    LastInitialisedFile = CurFileIndex;
    LastInitialisedLine = CurLine;
  }
  CurLine = savedLine;
  CurFileIndex = savedFile;
}

}  // namespace dedavi
