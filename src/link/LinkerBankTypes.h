#pragma once
// What the bank pass notes on its way through the output list: every jump with the bank state
// it leaves in, and every label with the bank state it was reached in. Label reconciliation
// compares the two afterwards.

#include <cstdint>
#include <string>

namespace dedavi {

// Bank values besides real bank numbers.
inline constexpr int32_t kBankNothingAssumed = 255;
inline constexpr int32_t kBankJumpUndetermined = 1003;

// One jump met by the bank pass.
struct TGotoCaller {
  int32_t Bank = kBankJumpUndetermined;  // label state at the jump
  std::string Label;                     // target, lower case
};

// One label met by the bank pass.
struct TLabelCalled {
  int32_t EndBank = kBankNothingAssumed;        // bank of the first switch after it, or at the function's end
  int32_t EntryBank = kBankNothingAssumed;      // label state when the walk fell into it
  int32_t FirstJumpBank = kBankNothingAssumed;  // Bank of the first jump to it
  int32_t ForceBank = kBankNothingAssumed;      // bank to select right after it when NeedsFix
  std::string Name;                             // lower case
  bool NeedsFix = false;
};

}  // namespace dedavi
