#pragma once
// The PIC18 in-circuit debugger: program addresses are byte addresses (record index = PC / 2);
// after a halt only the variables' RAM ranges and the special-function area are read.

#include <utility>
#include <vector>

#include "icd/IcdDebugger.h"

namespace dedavi {

class TPic18ICDDebugger : public TIcdDebugger {
 public:
  explicit TPic18ICDDebugger(TForm_Dbg& link, const TMcuInfo* mcuInfo = nullptr);

  // First and last address of the variables below the special-function area, merged.
  std::vector<std::pair<uint32_t, uint32_t>> VarRanges;

  bool CanStepOut() override;
  void SelectViewAfterBreak() override;
  int Start() override;
  int StepOut() override;
  int RunPause() override;

  // Where the special-function area begins.
  uint32_t SfrStart() const;
  // Collects VarRanges from Variables.
  void CollectVarRanges();

 protected:
  void ReadRamAfterHalt() override;
};

}  // namespace dedavi
