// libFuzzer target for the device database's family file reader: any byte string must be
// refused with a message or decoded without a read outside the input, and whatever decodes must
// encode back to the very same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "icd/DefFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::vector<dedavi::ADEVchipData> entries;
  std::string error;
  if (!dedavi::DecodeDefFile(bytes, entries, error)) {
    if (error.empty() || !entries.empty()) std::abort();
    return 0;
  }
  std::string again;
  if (!dedavi::EncodeDefFile(entries, again, error) || again != bytes) std::abort();
  for (const dedavi::ADEVchipData& e : entries)
    for (const dedavi::ADEVSfr& r : e.SFRRegs)
      if (r.Name().size() > 15) std::abort();
  return 0;
}
