// PIC18 bank selection: one walk over the output list that follows the BSR, puts a MOVLB in front
// of every access to a register of another bank, and gives every file-register instruction its
// access operand: "0" for the access bank, "1" for the bank BSR selects.
#include <cstdint>
#include <string>
#include <vector>

#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"
#include "project/IniFile.h"

namespace dedavi {

namespace {

bool HasFileOperand18(int32_t opcode) {
  const TPic18Instruction* insn = Pic18Instruction(opcode);
  if (!insn) return false;
  switch (insn->Operands) {
    case TPic18Operands::FileDestAccess:
    case TPic18Operands::FileAccess:
    case TPic18Operands::FileBitAccess:
      return true;
    default:
      return false;
  }
}

// The operand that holds the access bit: the second for the forms without a destination or bit.
size_t AccessOperandIndex(int32_t opcode) {
  const TPic18Instruction* insn = Pic18Instruction(opcode);
  return insn && insn->Operands == TPic18Operands::FileAccess ? 1 : 2;
}

// Skips that test a file register; the instruction after them may not be split from them.
bool IsFileSkip18(int32_t opcode) {
  switch (opcode) {
    case kPic18CPFSEQ: case kPic18CPFSGT: case kPic18CPFSLT: case kPic18DECFSZ: case kPic18DCFSNZ:
    case kPic18INCFSZ: case kPic18INFSNZ: case kPic18TSTFSZ: case kPic18BTFSC: case kPic18BTFSS:
      return true;
    default:
      return false;
  }
}

bool StartsWithNoCase(const std::string& text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameText(std::string_view(text).substr(0, prefix.size()), prefix);
}

}  // namespace

// A MOVLB in front of an instruction guarded by a skip would be what the skip skips. It goes in
// front of the skip instead, which is sound when the skip reads the access bank (MOVLB leaves
// STATUS alone); a skip of a banked register in another bank cannot be served by one MOVLB.
std::optional<size_t> TNewLinker::SwitchPosition18(size_t at) const {
  size_t position = at;
  for (size_t j = at; j-- > 0;) {
    const TTVLStructure& r = Output[j];
    if (r.Kind() == rkLine) continue;
    if (r.Kind() != rkInstruction && r.Kind() != rkAsmInstruction) return position;
    if (!IsFileSkip18(r.Ints[1])) return position;
    if (Trim(r.Strs[AccessOperandIndex(r.Ints[1])]) != "0") return std::nullopt;
    position = j;
  }
  return position;
}

void TNewLinker::SelectBanks18() {
  int32_t bank = kBankNothingAssumed;  // what BSR holds here
  int32_t labelState = 0;              // what a label met now would be entered with
  int32_t needed = 0;                  // bank of the last banked operand
  bool undeterminedCall = false;       // a call came back in another or an unknown bank
  bool passedLabelOrCall = false;      // since the last file-register access
  constexpr size_t kNoLabel = SIZE_MAX;
  size_t currentLabel = kNoLabel;      // index into BankLabels
  TLinkerIntermediateObj* currentFunction = nullptr;
  std::vector<TPendingRecord> pending;

  auto closeLabel = [&](int32_t endBank) {
    if (currentLabel != kNoLabel) BankLabels[currentLabel].EndBank = endBank;
    currentLabel = kNoLabel;
  };
  auto queueMovlb = [&](size_t before, int32_t value, int32_t line, int32_t file) {
    pending.push_back({before, AsmRecord("MOVLB\t" + std::to_string(value), kPic18MOVLB, line, file)});
  };

  const auto last = static_cast<int64_t>(Output.Count()) - 1;
  for (size_t i = 0; i < Output.Count(); ++i) {
    if (!Step("Setting Banks ", static_cast<int64_t>(i), last)) return;
    TTVLStructure& r = Output[i];
    BankRecord = &r;
    const int32_t opcode = r.Ints[1];
    if (r.Kind() == rkInstruction) {
      if (opcode == kPic18CALL) {
        CheckSignature(r);
        if (const TLinkerIntermediateObj* target = FindCallTarget(Trim(r.Strs[0]))) {
          undeterminedCall = bank != target->ExitBank;
          if (target->ExitBank < kBankUndetermined) {
            bank = labelState = target->ExitBank;
          } else {
            labelState = kBankNothingAssumed;
            passedLabelOrCall = undeterminedCall = true;
          }
        }
      } else if (opcode == kPic18RETURN) {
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
      } else if ((opcode >= kPic18BC && opcode <= kPic18BZ) || opcode == kPic18GOTO) {
        const bool unknown = labelState == kBankNothingAssumed ||
                             (currentLabel != kNoLabel && BankLabels[currentLabel].EndBank == kBankNothingAssumed);
        BankJumps.push_back({unknown ? kBankJumpUndetermined : labelState, LowerCase(Trim(r.Strs[0]))});
      } else if (HasFileOperand18(opcode)) {
        if (passedLabelOrCall) {
          if (undeterminedCall) bank = needed + 100;
          if (bank > kBankUndetermined) bank = kBankUndetermined;
          passedLabelOrCall = undeterminedCall = false;
        }
        const std::string operand = Trim(r.Strs[0]);
        if (operand.empty()) continue;
        if (StartsWithNoCase(operand, "STACK")) ScratchRegisterUsed(operand);
        std::string& access = r.Strs[AccessOperandIndex(opcode)];
        if (InAccessBank(operand)) {
          access = "0";
          needed = bank;
        } else {
          needed = BankOf(operand);
          if (needed == bank) currentLabel = kNoLabel;
          access = "1";
        }
        if (needed < 0) {
          ReportAtBankRecord("unresolved bank:", operand);
          continue;
        }
        if (needed != bank) {
          const std::optional<size_t> at = SwitchPosition18(i);
          if (!at) {
            ReportAtBankRecord("bank switch needed after a skip of another bank:", operand);
            continue;
          }
          queueMovlb(*at, needed, r.Ints[2], r.Ints[5]);
          bank = labelState = needed;
          closeLabel(labelState);
        }
      }
    } else if (r.Kind() == rkAsmInstruction) {
      // What the user wrote stays; only a missing access operand is filled in.
      std::string* access = HasFileOperand18(opcode) ? &r.Strs[AccessOperandIndex(opcode)] : nullptr;
      const std::string operand = Trim(r.Strs[0]);
      if (access && Trim(*access).empty() && !operand.empty()) {
        int64_t number = 0;  // the user may give the register by number
        const bool inAccess = ParseInteger(operand, number) ? McuInfo->InAccessBank(static_cast<int32_t>(number))
                                                            : InAccessBank(operand);
        *access = inAccess ? "0" : "1";
      }
    } else if (r.Kind() == rkLabel) {
      BankLabels.push_back({});
      TLabelCalled& label = BankLabels.back();
      label.Name = LowerCase(Trim(r.Strs[0]));
      label.EntryBank = labelState;
      currentLabel = BankLabels.size() - 1;
      passedLabelOrCall = true;
      if (TLinkerIntermediateObj* function = FindCallTarget(Trim(r.Strs[0]))) {
        if (IsMathUnit(function->FileName)) {
          const TTVLStructure* next = i + 1 < Output.Count() ? &Output[i + 1] : nullptr;
          queueMovlb(i + 1, 0, next ? next->Ints[2] : r.Ints[2], next ? next->Ints[5] : r.Ints[5]);
          bank = labelState = needed = 0;
        } else if (SameText(function->Ident, "_____doicf")) {
          function->ExitBank = kBankUndetermined;
        } else {
          bank = kBankUndetermined;
          labelState = kBankNothingAssumed;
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
