// PIC16 bank selection: one walk over the output list that follows the RP1/RP0 state and puts
// BCF/BSF STATUS instructions in front of every access to a register of another bank. The
// shared bank lookups (BankOf, ReachableWithoutSwitch, call targets and their signatures) live
// here too.
#include <cstdint>
#include <memory>
#include <vector>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/LinkerSelectSequences.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

// Instructions whose operand is no file register: they neither need a bank nor end the
// uncertainty after a label or a call.
bool HasNoFileOperand16(int32_t opcode) {
  switch (opcode) {
    case kPic16CLRW: case kPic16NOP: case kPic16ADDLW: case kPic16ANDLW: case kPic16CLRWDT:
    case kPic16IORLW: case kPic16MOVLW: case kPic16RETLW: case kPic16SLEEP: case kPic16SUBLW:
    case kPic16XORLW:
      return true;
    default:
      return false;
  }
}

// Core registers mirrored in every bank, immediates and empty operands need no bank.
bool NeedsBank16(const std::string& operand) {
  if (operand.empty() || operand.find('#') != std::string::npos) return false;
  for (const char* name : {"status", "fsr", "pcl", "pclath", "intcon", "indf"})
    if (SameText(operand, name)) return false;
  return true;
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

TLinkerIntermediateObj* TNewLinker::FindCallTarget(const std::string& asmName) {
  for (const TFunctionTree* tree : {&IntTree, &LowTree})
    for (const auto& entry : *tree)
      if (entry.Object && SameText(entry.Object->AsmName, asmName)) return entry.Object;
  for (const auto& entry : Functions)
    if (entry.Object && SameText(entry.Object->AsmName, asmName)) return entry.Object;
  return nullptr;
}

void TNewLinker::CheckSignature(const TTVLStructure& call) {
  const std::string name = Trim(call.Strs[0]);
  const TLinkerIntermediateObj* target = FindCallTarget(name);
  const std::string file = FileNameAt(call.Ints[5]);
  if (!target) {
    ReportError(0, call.Ints[2], file, "Routine not found", name);
    return;
  }
  if (!target->Signature.empty() && !call.Strs[4].empty() && !SameText(call.Strs[4], target->Signature))
    ReportError(0, call.Ints[2], file, "Routine " + target->Ident + " signature do not match", "routine call signature");
}

std::optional<int32_t> TNewLinker::OperandAddress(const std::string& operand, bool tableOnly) const {
  const TNameOffset parts = SplitOffsetName(operand);
  auto it = AddressTable.find(parts.Name);
  if (it != AddressTable.end()) return it->second + parts.Offset;
  if (tableOnly) return std::nullopt;
  if (const TIntermObj* global = Globals.Find(parts.Name); global && global->Address >= 0)
    return global->Address + parts.Offset;
  return std::nullopt;
}

int32_t TNewLinker::BankOf(const std::string& operand) {
  const std::optional<int32_t> address = OperandAddress(operand, true);
  if (!address) {
    ReportAtBankRecord("Bank not found: ", SplitOffsetName(operand).Name);
    return 0;
  }
  return McuInfo->BankOf(*address);
}

bool TNewLinker::InAccessBank(const std::string& operand) {
  const std::optional<int32_t> address = OperandAddress(operand, false);
  if (!address) {
    ReportAtBankRecord(operand + ": argument not found", "");
    return false;
  }
  return McuInfo->InAccessBank(*address);
}

bool TNewLinker::ReachableWithoutSwitch(int32_t bank, const std::string& operand) {
  if (bank < 0 || bank > McuInfo->HighestBank()) return false;
  const std::optional<int32_t> address = OperandAddress(operand, false);
  if (!address) {
    ReportAtBankRecord(operand + ": not found", "");
    return false;
  }
  return bank == 0 ? McuInfo->InStackRange(*address) : McuInfo->IsMapped(bank, *address);
}

void TNewLinker::ReportAtBankRecord(const std::string& part1, const std::string& part2) {
  if (BankRecord)
    ReportError(0, BankRecord->Ints[2], FileNameAt(BankRecord->Ints[5]), part1, part2);
  else
    ReportError(0, 1, "", part1, part2);
}

size_t TNewLinker::InsertBitInstructions(size_t position, const std::vector<TBitInstruction>& bits, int32_t line,
                                         int32_t fileIndex) {
  for (size_t k = 0; k < bits.size(); ++k) Output.Insert(position + k, BitInstructionRecord(bits[k], line, fileIndex));
  return bits.size();
}

void TNewLinker::QueueBitInstructions(std::vector<TPendingRecord>& pending, size_t before,
                                      const std::vector<TBitInstruction>& bits, int32_t line, int32_t fileIndex) {
  for (const TBitInstruction& bit : bits) pending.push_back({before, BitInstructionRecord(bit, line, fileIndex)});
}

void TNewLinker::InsertPending(std::vector<TPendingRecord>& pending) {
  if (pending.empty()) return;
  // Taking the records from the back costs nothing per record.
  std::vector<std::unique_ptr<TTVLStructure>> old;
  old.reserve(Output.Count());
  while (!Output.Empty()) old.push_back(Output.Extract(Output.Count() - 1));
  size_t next = 0;
  for (size_t i = old.size(); i-- > 0;) {
    const size_t index = old.size() - 1 - i;
    while (next < pending.size() && pending[next].Before <= index) Output.Add(std::move(pending[next++].Record));
    Output.Add(std::move(old[i]));
  }
  while (next < pending.size()) Output.Add(std::move(pending[next++].Record));
  pending.clear();
}

void TNewLinker::SelectBanks() {
  BankLabels.clear();
  BankJumps.clear();
  if (IsPic18())
    SelectBanks18();
  else
    SelectBanks16();
  ReconcileLabelBanks();
  BankLabels.clear();
  BankJumps.clear();
}

// A switch goes in front of the instruction that needs it, but not between a skip and the
// instruction it skips: after a skip that tests only a core register (BTFSS STATUS,C) it goes in
// front of the skip, which reads the same in every bank; the BCF/BSF leave the flags alone.
size_t TNewLinker::SwitchPosition16(size_t at) const {
  for (size_t j = at; j-- > 0;) {
    const TTVLStructure& r = Output[j];
    if (r.Kind() == rkLabel || r.Kind() == rkFunctionBegin || r.Kind() == rkFunctionEnd) return at;
    if (r.Kind() != rkInstruction) continue;
    switch (r.Ints[1]) {
      case kPic16BTFSC: case kPic16BTFSS: case kPic16INCFSZ: case kPic16DECFSZ:
        return NeedsBank16(Trim(r.Strs[0])) ? at : j;
      default: return at;
    }
  }
  return at;
}

void TNewLinker::SelectBanks16() {
  int32_t bank = kBankNothingAssumed;        // what RP1/RP0 hold here
  int32_t labelState = kBankNothingAssumed;  // what a label met now would be entered with
  int32_t needed = 0;                        // bank of the last banked operand
  bool undeterminedCall = false;             // a call came back in an unknown bank
  bool passedLabelOrCall = false;            // since the last banked access
  constexpr size_t kNoLabel = SIZE_MAX;
  size_t currentLabel = kNoLabel;            // index into BankLabels
  TLinkerIntermediateObj* currentFunction = nullptr;
  std::vector<TPendingRecord> pending;  // the switches, inserted after the walk

  auto closeLabel = [&](int32_t endBank) {
    if (currentLabel != kNoLabel) BankLabels[currentLabel].EndBank = endBank;
    currentLabel = kNoLabel;
  };

  for (size_t i = 0; i < Output.Count(); ++i) {
    TTVLStructure& r = Output[i];
    BankRecord = &r;
    if (r.Kind() == rkInstruction) {
      const int32_t opcode = r.Ints[1];
      if (opcode == kPic16CALL) {
        CheckSignature(r);
        if (const TLinkerIntermediateObj* target = FindCallTarget(Trim(r.Strs[0]))) {
          if (target->ExitBank < kBankUndetermined) {
            bank = labelState = target->ExitBank;
          } else if (target->ExitBank == kBankUndetermined) {
            labelState = kBankNothingAssumed;
            passedLabelOrCall = undeterminedCall = true;
          }
        }
      } else if (opcode == kPic16GOTO) {
        BankJumps.push_back({labelState == kBankNothingAssumed ? kBankJumpUndetermined : labelState,
                             LowerCase(Trim(r.Strs[0]))});
      } else if (opcode == kPic16RETURN) {
        if (currentFunction) {
          int32_t& exit = currentFunction->ExitBank;
          if (IsMathUnit(currentFunction->FileName))
            exit = 0;  // the math routines always come back in bank 0
          else if (passedLabelOrCall)
            exit = kBankUndetermined;
          else if (exit == kBankNotSeen)
            exit = bank;
          else if (bank != exit)
            exit = kBankUndetermined;
        }
      } else if (!HasNoFileOperand16(opcode)) {
        if (passedLabelOrCall) {
          if (undeterminedCall) bank = needed + 100;
          if (bank > kBankUndetermined) bank = kBankUndetermined;
          passedLabelOrCall = undeterminedCall = false;
        }
        const std::string operand = Trim(r.Strs[0]);
        if (!NeedsBank16(operand)) continue;
        if (StartsWithNoCase(operand, "STACK")) ScratchRegisterUsed(operand);
        if (ReachableWithoutSwitch(bank, operand)) {
          needed = bank;
        } else {
          needed = BankOf(operand);
          if (needed == bank) currentLabel = kNoLabel;
        }
        if (needed < 0) {
          ReportAtBankRecord("unresolved bank:", operand);
          continue;
        }
        if (needed != bank) {
          if (bank != kBankNotSeen && bank != kBankNothingAssumed)
            QueueBitInstructions(pending, SwitchPosition16(i), Pic16BankSwitch(bank, needed), r.Ints[2], r.Ints[5]);
          labelState = needed;
          closeLabel(labelState);
          bank = needed;
        }
      }
    } else if (r.Kind() == rkLabel) {
      BankLabels.push_back({});
      TLabelCalled& label = BankLabels.back();
      label.Name = LowerCase(Trim(r.Strs[0]));
      label.EntryBank = labelState;
      currentLabel = BankLabels.size() - 1;
      passedLabelOrCall = true;
      if (TLinkerIntermediateObj* function = FindCallTarget(Trim(r.Strs[0]))) {
        if (SameText(function->Ident, "interrupt")) {
          bank = 0;  // the interrupt prologue leaves bank 0 selected
        } else if (IsMathUnit(function->FileName)) {
          const TTVLStructure* next = i + 1 < Output.Count() ? &Output[i + 1] : nullptr;
          QueueBitInstructions(pending, i + 1, Pic16BankSelect(0), next ? next->Ints[2] : r.Ints[2],
                               next ? next->Ints[5] : r.Ints[5]);
          bank = labelState = needed = 0;
        } else if (SameText(function->Ident, "____doicf")) {
          function->ExitBank = kBankUndetermined;
        } else {
          labelState = kBankNothingAssumed;
          bank = kBankNotSeen;
        }
        currentFunction = function;
      }
    } else if (r.Kind() == rkFunctionEnd) {
      closeLabel(labelState);
    }
  }
  BankRecord = nullptr;
  InsertPending(pending);
}

}  // namespace dedavi
