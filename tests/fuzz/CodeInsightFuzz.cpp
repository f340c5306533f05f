// libFuzzer target for code insight: any page text, half-typed or binary, must end without a
// crash, a hang or a leak, and the display texts of whatever it registered must be computable.
// One front end serves every input, as one serves every refresh of an editor page.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "compiler/CCompilerNoEmit.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static dedavi::TCCompilerNoEmit insight;
  insight.Reset();
  insight.SetText("#\n" + std::string(reinterpret_cast<const char*>(data), size));
  try {
    insight.CompileForInsight();
  } catch (const std::exception&) {
    return 0;  // the editor ignores a failed run
  }
  insight.DescribeUnit();
  for (const auto& [name, function] : insight.Symbols().Functions.Entries())
    (void)dedavi::TCCompilerNoEmit::ParamHintText(function);
  for (const auto& [name, object] : insight.Symbols().Globals.Entries()) (void)insight.TypeText(object);
  return 0;
}
