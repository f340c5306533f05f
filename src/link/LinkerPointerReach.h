#pragma once
// PIC16 RAM pointers are one byte and the generated code never sets IRP, so whatever the code
// reaches through FSR (arrays, structs, unions, and every object whose address it takes) must lie
// below address 0x100. The RAM passes place such objects first and check them afterwards.

#include <string>
#include <unordered_set>

#include "link/NewLinker.h"
#include "project/TextUtil.h"

namespace dedavi {

inline constexpr int32_t kPic16PointerReach = 0x100;
inline constexpr const char* kBeyondPointerReach = "Not enough RAM below 0x100 for what pointers reach: ";

inline bool BeyondPointerReach(int32_t first, int32_t size) {
  return first >= 0 && first + size - 1 >= kPic16PointerReach;
}

class TPointerReach {
 public:
  // Collects the RAM names the linked code uses as literals (its address-taken objects).
  explicit TPointerReach(const TNewTVLFile& output);

  bool Needs(const TIntermObj& object) const;
  // A function's parameter block is reached through a pointer when the code takes the address
  // of one of its parameters.
  bool ParametersNeed(const TIntermObj& function) const;
  // The same for its local block, when the code takes the address of a byte of it by the
  // block's own name.
  bool LocalsNeed(const TIntermObj& function) const;

 private:
  std::unordered_set<std::string, NoCaseHash, NoCaseEqual> AddressTaken;
};

}  // namespace dedavi
