// Interrupt context saving: scratch registers and the table pointer that an interrupt routine
// shares with a thread it can interrupt are copied to their save variables on entry and back
// before RETFIE. The code generators leave fixed-length save sequences around which these
// copies are placed, so positions are counted in records from the routine's 200 and 299
// records.
#include <exception>
#include <stdexcept>
#include <string>

#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

// PIC16 opcodes
constexpr int32_t kMovf = 11;
constexpr int32_t kMovwf = 12;
// PIC18 opcode
constexpr int32_t kMovff = 17;

// Index of the 200 record of a function, -1 when it was not linked.
int32_t FunctionBeginIndex(const TNewTVLFile& output, const std::string& name) {
  for (size_t i = 0; i < output.Count(); ++i)
    if (output[i].Kind() == rkFunctionBegin && SameText(output[i].Strs[0], name)) return static_cast<int32_t>(i);
  return -1;
}

// Index of the first 299 record after `begin`, -1 when there is none.
int32_t FunctionEndIndex(const TNewTVLFile& output, int32_t begin) {
  for (size_t i = static_cast<size_t>(begin) + 1; i < output.Count(); ++i)
    if (output[i].Kind() == rkFunctionEnd) return static_cast<int32_t>(i);
  return -1;
}

// Inserts instructions at one position of Output; each lands before the ones inserted earlier.
class TInsertionPoint {
 public:
  TInsertionPoint(TNewTVLFile& output, int32_t position, int32_t line, int32_t fileIndex)
      : Output(output), Position(position), Line(line), FileIndex(fileIndex) {}

  void Insert(const std::string& text, int32_t opcode) {
    if (Position < 0 || static_cast<size_t>(Position) > Output.Count())
      throw std::out_of_range("context save outside the function");
    Output.Insert(static_cast<size_t>(Position), TNewLinker::AsmRecord(text, opcode, Line, FileIndex));
  }

 private:
  TNewTVLFile& Output;
  int32_t Position;
  int32_t Line;
  int32_t FileIndex;
};

struct TInterruptCode {
  const TLinkerIntermediateObj* Function = nullptr;
  int32_t Begin = -1;  // its 200 record
  int32_t FileIndex = 1;
};

TInterruptCode FindInterrupt(TNewLinker& linker, const std::string& name) {
  TInterruptCode code;
  code.Begin = FunctionBeginIndex(linker.Output, name);
  code.Function = linker.FindFunction(name);
  const int32_t index = code.Function ? linker.SourceFileIndex(code.Function->FileName) : -1;
  code.FileIndex = index >= 0 ? index : 1;
  return code;
}

// When main and the interrupt both call through a library dispatcher, the interrupt keeps the
// dispatcher's variables, which the call-graph checks announced by adding these locals.
bool SavesDispatcherState(const TIntermObj* interrupt) {
  return interrupt && !interrupt->Locals.empty() && SameText(interrupt->Locals.back()->Ident, "?int_sdicp3");
}

void InsertHighPrologue(TNewLinker& linker, const TInterruptCode& code, uint32_t shared, bool tblptr) {
  const bool pic18 = linker.IsPic18();
  TInsertionPoint at(linker.Output, code.Begin + (pic18 ? 2 : 11), code.Function ? code.Function->Line : 0,
                     code.FileIndex);
  for (int n = 0; n < 32; ++n) {
    if (!(shared & (1u << n))) continue;
    const std::string k = std::to_string(n);
    if (pic18) {
      at.Insert("MOVFF STACK_" + k + ", STSAVED_" + k, kMovff);
    } else {
      at.Insert("MOVWF STSAVED_" + k, kMovwf);
      at.Insert("MOVF STACK_" + k + ", 0", kMovf);
    }
  }
  if (pic18 && tblptr)
    for (int i = 0; i < 3; ++i)
      at.Insert("MOVFF TBLPTRL+" + std::to_string(i) + ", TBLPTRSAVED_" + std::to_string(i), kMovff);
  if (!pic18 && SavesDispatcherState(code.Function)) {
    at.Insert("MOVWF int_sdicp3", kMovwf);
    at.Insert("MOVF  ___DoICPLoAddr, 0", kMovf);
    at.Insert("MOVWF int_sdicp2", kMovwf);
    at.Insert("MOVF  ___DoICPHiAddr, 0", kMovf);
    at.Insert("MOVWF int_sdicp1", kMovwf);
    at.Insert("MOVF  ___DoICPSavePCLATH, 0", kMovf);
  }
}

void InsertHighEpilogue(TNewLinker& linker, const TInterruptCode& code, uint32_t shared, bool tblptr) {
  const int32_t end = FunctionEndIndex(linker.Output, code.Begin);
  if (end < 0) return;
  const bool pic18 = linker.IsPic18();
  TInsertionPoint at(linker.Output, end - (pic18 ? 1 : 9), linker.Output[static_cast<size_t>(end)].Ints[2],
                     code.FileIndex);
  for (int n = 0; n < 32; ++n) {
    if (!(shared & (1u << n))) continue;
    const std::string k = std::to_string(n);
    if (pic18) {
      at.Insert("MOVFF STSAVED_" + k + ", STACK_" + k, kMovff);
    } else {
      at.Insert("MOVWF STACK_" + k, kMovwf);
      at.Insert("MOVF STSAVED_" + k + ", 0", kMovf);
    }
  }
  if (pic18 && tblptr)
    for (int i = 0; i < 3; ++i)
      at.Insert("MOVFF TBLPTRSAVED_" + std::to_string(i) + ", TBLPTRL+" + std::to_string(i), kMovff);
  if (!pic18 && SavesDispatcherState(code.Function)) {
    at.Insert("MOVWF  ___DoICPLoAddr", kMovwf);
    at.Insert("MOVF int_sdicp3, 0", kMovf);
    at.Insert("MOVWF  ___DoICPHiAddr", kMovwf);
    at.Insert("MOVF int_sdicp2, 0", kMovf);
    at.Insert("MOVWF  ___DoICPSavePCLATH", kMovwf);
    at.Insert("MOVF int_sdicp1, 0", kMovf);
  }
}

void InsertLowSaves(TNewLinker& linker, const TInterruptCode& code, uint32_t shared, bool tblptr) {
  {
    TInsertionPoint at(linker.Output, code.Begin + 2, code.Function ? code.Function->Line : 0, code.FileIndex);
    for (int n = 0; n < 32; ++n)
      if (shared & (1u << n))
        at.Insert("MOVFF STACK_" + std::to_string(n) + ", LOW_STSAVED_" + std::to_string(n), kMovff);
    if (tblptr)
      for (int i = 0; i < 3; ++i)
        at.Insert("MOVFF TBLPTRL+" + std::to_string(i) + ", LOW_TBLPTRSAVED_" + std::to_string(i), kMovff);
  }
  const int32_t end = FunctionEndIndex(linker.Output, code.Begin);
  if (end < 0) return;
  TInsertionPoint at(linker.Output, end - 1, linker.Output[static_cast<size_t>(end)].Ints[2], code.FileIndex);
  for (int n = 0; n < 32; ++n)
    if (shared & (1u << n))
      at.Insert("MOVFF LOW_STSAVED_" + std::to_string(n) + ", STACK_" + std::to_string(n), kMovff);
  if (tblptr)
    for (int i = 0; i < 3; ++i)
      at.Insert("MOVFF LOW_TBLPTRSAVED_" + std::to_string(i) + ", TBLPTRL+" + std::to_string(i), kMovff);
}

}  // namespace

void TNewLinker::InsertContextSave() {
  if (NoContextSave) return;
  // A failure here leaves the code without some saves; the link goes on without a message.
  try {
    const uint32_t highShared = HighSharedScratch();
    const bool highTblptr = HighTblptrShared();
    // The dispatcher's variables need saving even when no scratch register is shared.
    const bool dispatcherShared = !IsPic18() && SavesDispatcherState(FindFunction("interrupt"));
    if (highShared != 0 || highTblptr || dispatcherShared) {
      const TInterruptCode code = FindInterrupt(*this, "interrupt");
      if (code.Begin >= 0) {
        InsertHighPrologue(*this, code, highShared, highTblptr);
        // The prologue moved the routine's end; the epilogue looks for it again.
        InsertHighEpilogue(*this, code, highShared, highTblptr);
      }
    }
    // The table pointer alone is reason enough: its save variables exist whenever it is shared.
    const uint32_t lowShared = LowSharedScratch();
    const bool lowTblptr = LowTblptrShared();
    if (IsPic18() && (lowShared != 0 || lowTblptr)) {
      const TInterruptCode code = FindInterrupt(*this, "interrupt_low");
      if (code.Begin >= 0) InsertLowSaves(*this, code, lowShared, lowTblptr);
    }
  } catch (const std::exception&) {
  }
}

}  // namespace dedavi
