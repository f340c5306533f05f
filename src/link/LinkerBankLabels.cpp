// Label reconciliation: the bank pass walked the code as it falls through, so a label that
// jumps reach in another bank than the code after it was written for gets an absolute bank
// select right after it.
#include <memory>
#include <unordered_map>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/LinkerSelectSequences.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

void Force(TLabelCalled& label, int32_t bank) {
  label.NeedsFix = true;
  label.ForceBank = bank;
}

bool IsInstructionRecord(const TTVLStructure& r) {
  return r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction;
}

}  // namespace

void TNewLinker::ReconcileLabelBanks() {
  const bool pic18 = IsPic18();
  std::unordered_map<std::string, TLabelCalled*> firstByName;  // names are lower case already
  for (TLabelCalled& label : BankLabels) firstByName.emplace(label.Name, &label);
  for (const TGotoCaller& jump : BankJumps) {
    auto found = firstByName.find(jump.Label);
    if (found == firstByName.end()) continue;
    TLabelCalled* label = found->second;
    if (label->EndBank == kBankNothingAssumed) {
      // The code after the label relies on the bank it was entered with.
      if (jump.Bank != label->EntryBank) Force(*label, label->EntryBank);
      if (label->FirstJumpBank == kBankNothingAssumed)
        label->FirstJumpBank = jump.Bank;
      else if (!label->NeedsFix && jump.Bank != label->FirstJumpBank)
        Force(*label, label->EntryBank);
    } else if (!pic18) {
      // The switch after the label works from the entry bank and from its own target bank.
      if (jump.Bank != label->EndBank && jump.Bank != label->EntryBank) Force(*label, label->EndBank);
    }
  }

  for (const TLabelCalled& label : BankLabels) {
    if (!label.NeedsFix || label.ForceBank == kBankNothingAssumed) continue;
    size_t at = Output.Count();
    for (size_t i = 0; i < Output.Count(); ++i)
      if (Output[i].Kind() == rkLabel && SameText(Trim(Output[i].Strs[0]), label.Name)) {
        at = i;
        break;
      }
    size_t first = at + 1;
    while (first < Output.Count() && !IsInstructionRecord(Output[first])) ++first;
    if (first >= Output.Count()) continue;
    const TTVLStructure& next = Output[first];
    if (pic18) {
      const std::string bankText = std::to_string(label.ForceBank);
      if (next.Ints[1] == kPic18MOVLB && Trim(next.Strs[0]) == bankText && next.Strs[1].empty() &&
          next.Strs[2].empty())
        continue;
      auto record = std::make_unique<TTVLStructure>(rkInstruction);
      record->Ints[1] = kPic18MOVLB;
      record->Ints[2] = next.Ints[2];
      record->Ints[5] = next.Ints[5];
      record->Strs[0] = bankText;
      Output.Insert(first, std::move(record));
    } else {
      InsertBitInstructions(first, Pic16BankSelect(label.ForceBank), next.Ints[2], next.Ints[5]);
    }
  }
}

}  // namespace dedavi
