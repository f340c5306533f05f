// PIC16 ROM pages: a CALL reaches only its own 2K page, so calls into another page get PCLATH
// bits 3 and 4 switched before and back after. Placement reserved room for that; what was not
// used is closed up afterwards.
#include <algorithm>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/LinkerSelectSequences.h"
#include "link/NewLinker.h"

namespace dedavi {

void TNewLinker::SelectPages16() {
  TLinkerIntermediateObj* function = nullptr;
  int32_t page = 0;
  const int64_t last = static_cast<int64_t>(Output.Count());
  std::vector<TPendingRecord> pending;
  for (size_t i = 0; i < Output.Count(); ++i) {
    TTVLStructure& r = Output[i];
    if (r.Kind() == rkFunctionBegin) {
      if (!Step("Processing ROM " + r.Strs[1], static_cast<int64_t>(i), last)) break;
      function = FunctionOfRecord(r);
      if (!function) {
        ReportError(0, 1, "", "_INTERNAL_ERROR", Trim(r.Strs[0]));
        break;
      }
      function->RomEnd = function->RomAddress + function->LastOffset;
      page = McuInfo->PageOf(r.Ints[6]);
      continue;
    }
    const bool isCall = (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction) && r.Ints[1] == kPic16CALL;
    if (!isCall || !function) continue;
    const TLinkerIntermediateObj* target = FindCallTarget(Trim(r.Strs[0]));
    const int32_t targetPage = target ? McuInfo->PageOf(target->RomAddress) : page;
    if (targetPage == page) continue;
    const size_t queued = pending.size();
    QueueBitInstructions(pending, i, Pic16PageSwitch(page, targetPage), r.Ints[2], r.Ints[5]);
    QueueBitInstructions(pending, i + 1, Pic16PageSwitch(targetPage, page), r.Ints[2], r.Ints[5]);
    function->RomEnd += static_cast<int32_t>(pending.size() - queued);
  }
  InsertPending(pending);
}

void TNewLinker::CompactFunctions() {
  // The lowest function starting above `above`, or none.
  auto nextAbove = [this](int32_t above) {
    TLinkerIntermediateObj* best = nullptr;
    for (const TFunctionTree* tree : {&IntTree, &LowTree, &MainTree})
      for (const auto& entry : *tree) {
        TLinkerIntermediateObj* f = entry.Object;
        if (f && f->RomAddress > above && (!best || f->RomAddress < best->RomAddress)) best = f;
      }
    return best;
  };
  TLinkerIntermediateObj* current = nextAbove(0);
  while (current) {
    // max: an empty function ends before it starts, and must not be found again
    TLinkerIntermediateObj* next = nextAbove(std::max(current->RomEnd, current->RomAddress));
    if (!next) break;
    if (!next->HasOrg) {
      const int32_t gap = next->RomAddress - (std::max(current->RomEnd, current->RomAddress) + 1);
      if (gap > 0 && McuInfo->PageOf(next->RomAddress - gap) == McuInfo->PageOf(next->RomAddress)) {
        next->RomAddress -= gap;
        next->RomEnd -= gap;
      }
    }
    current = next;
  }
}

}  // namespace dedavi
