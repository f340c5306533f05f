// Label reconciliation: the bank pass walked the code as it falls through, so a label that
// jumps reach in another bank than the code after it was written for gets an absolute bank
// select right after it.
#include <algorithm>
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

  // Where each fix goes: before the first instruction after the label's first record.
  const size_t count = Output.Count();
  std::unordered_map<std::string, size_t> labelRecord;
  for (size_t i = 0; i < count; ++i)
    if (Output[i].Kind() == rkLabel) labelRecord.emplace(LowerCase(Trim(Output[i].Strs[0])), i);
  std::vector<size_t> nextInstruction(count + 1, count);
  for (size_t i = count; i-- > 0;) nextInstruction[i] = IsInstructionRecord(Output[i]) ? i : nextInstruction[i + 1];
  struct TFix {
    size_t Position;
    int32_t Bank;
  };
  std::vector<TFix> fixes;
  for (const TLabelCalled& label : BankLabels) {
    if (!label.NeedsFix || label.ForceBank == kBankNothingAssumed) continue;
    auto found = labelRecord.find(label.Name);
    if (found == labelRecord.end()) continue;
    const size_t first = nextInstruction[found->second + 1];
    if (first < count) fixes.push_back({first, label.ForceBank});
  }
  // Fixes in front of the same instruction go in label order, each in front of the one
  // before, and a MOVLB already there for the same bank makes another one needless.
  std::stable_sort(fixes.begin(), fixes.end(), [](const TFix& a, const TFix& b) { return a.Position < b.Position; });
  std::vector<TPendingRecord> pending;
  for (size_t i = 0; i < fixes.size();) {
    const size_t position = fixes[i].Position;
    const TTVLStructure& next = Output[position];
    const TTVLStructure* front = &next;
    std::vector<std::vector<std::unique_ptr<TTVLStructure>>> groups;
    for (; i < fixes.size() && fixes[i].Position == position; ++i) {
      std::vector<std::unique_ptr<TTVLStructure>> group;
      if (pic18) {
        const std::string bankText = std::to_string(fixes[i].Bank);
        if (front->Ints[1] == kPic18MOVLB && Trim(front->Strs[0]) == bankText && front->Strs[1].empty() &&
            front->Strs[2].empty())
          continue;
        auto record = std::make_unique<TTVLStructure>(rkInstruction);
        record->Ints[1] = kPic18MOVLB;
        record->Ints[2] = next.Ints[2];
        record->Ints[5] = next.Ints[5];
        record->Strs[0] = bankText;
        front = record.get();
        group.push_back(std::move(record));
      } else {
        for (const TBitInstruction& bit : Pic16BankSelect(fixes[i].Bank))
          group.push_back(BitInstructionRecord(bit, next.Ints[2], next.Ints[5]));
      }
      groups.push_back(std::move(group));
    }
    for (size_t g = groups.size(); g-- > 0;)
      for (auto& record : groups[g]) pending.push_back({position, std::move(record)});
  }
  InsertPending(pending);
}

}  // namespace dedavi
