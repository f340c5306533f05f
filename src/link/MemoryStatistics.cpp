#include "link/MemoryStatistics.h"

#include <unordered_set>

#include "compiler/TVLRecordKinds.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

int64_t UsedRom(const TNewTVLFile& records, const std::string& deviceName) {
  int64_t words = 0;
  for (const TTVLStructure& r : records)
    if (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction) words += r.Strs[5].size() > 4 ? 2 : 1;
  return StartsWithText(deviceName, "P18") ? words * 2 : words;
}

int64_t UsedRam(const TNewTVLFile& records, const std::string& deviceName) {
  std::unordered_set<int64_t> used;
  for (const TTVLStructure& r : records) {
    if (r.Kind() != rkDebugVariable) continue;
    if (SameText(ChangeFileExt(r.Strs[1], ""), deviceName)) continue;
    // A size beyond any device's RAM is a damaged record, not a reason to loop for long.
    const int64_t size = r.Ints[2] > 0x10000 ? 0x10000 : r.Ints[2];
    for (int64_t a = r.Ints[6]; a < int64_t{r.Ints[6]} + size; ++a) used.insert(a);
  }
  return static_cast<int64_t>(used.size());
}

}  // namespace dedavi
