// libFuzzer target for the compiled-unit reader: any byte string must decode without a crash or
// a read outside the input, whatever decodes must encode back to the same bytes (apart from
// tags, which the reader drops), and building objects from any decoded records must end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"
#include "link/TVLReader.h"
#include "compiler/TVLRecordKinds.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  dedavi::TNewTVLFile file;
  if (!file.Decode(image)) {
    if (file.LastError().empty()) std::abort();
    return 0;
  }
  dedavi::TNewTVLFile again;
  if (!again.Decode(file.Encode()) || again.Count() != file.Count()) std::abort();
  for (size_t i = 0; i < file.Count(); ++i)
    if (!again[i].SameContents(file[i])) std::abort();

  for (bool linkerView : {false, true}) {
    dedavi::TIntermObjOwner owner;
    dedavi::TTvlReader reader(file, owner);
    reader.LinkerView = linkerView;
    for (size_t i = 0; i < file.Count(); ++i) {
      switch (file[i].Kind()) {
        case dedavi::rkFunction: reader.BuildFunction(i); break;
        case dedavi::rkVariable:
        case dedavi::rkType: reader.BuildVariable(i); break;
        case dedavi::rkConstant: reader.BuildConstant(i); break;
        default: break;
      }
    }
  }
  return 0;
}
