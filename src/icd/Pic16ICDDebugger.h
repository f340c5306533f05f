#pragma once
// The PIC16 in-circuit debugger: program addresses are word addresses, one record per word.

#include "icd/IcdDebugger.h"

namespace dedavi {

class TPic16ICDDebugger : public TIcdDebugger {
 public:
  // The device the link selects: the chip's debug code is the same on every PIC16F device.
  static constexpr const char* kLinkDevice = "PIC16F877A";

  explicit TPic16ICDDebugger(TForm_Dbg& link, const TMcuInfo* mcuInfo = nullptr);

  bool CanStepOut() override { return false; }
  void SelectViewAfterBreak() override {}
  int Start() override;
  int StepOut() override { return 0; }

 protected:
  void ReadRamAfterHalt() override;
};

}  // namespace dedavi
