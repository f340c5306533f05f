#pragma once
// A program assembled by gpasm run in gpsim case by case: it stops at the labels case0, case1,
// ... (found in gpasm's listing beside the hex file) and reads the same registers at each stop.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "support/OutsideTools.h"

namespace dedavi::testing {

// Per case, the values of `registers`; empty (with a test failure) when the labels or gpsim's
// answers are not found.
inline std::vector<std::vector<unsigned>> RunCasesInGpsim(const std::filesystem::path& hex, const std::string& processor,
                                                         size_t cases, const std::vector<unsigned>& registers) {
  std::vector<std::vector<unsigned>> results;
  std::map<std::string, unsigned> labels;
  {
    std::ifstream lst(std::filesystem::path(hex).replace_extension(".lst"));
    std::regex entry(R"(^(case\d+)\s+([0-9A-Fa-f]{8})\s*$)");
    std::smatch m;
    for (std::string line; std::getline(lst, line);)
      if (std::regex_match(line, m, entry)) labels[m[1]] = std::stoul(m[2], nullptr, 16);
  }
  if (labels.size() != cases) {
    ADD_FAILURE() << "case labels not found in the listing of " << hex;
    return results;
  }
  const std::filesystem::path dir = hex.parent_path();
  const std::string script = (dir / "run.stc").string(), out = (dir / "gpsim.txt").string();
  {
    std::ofstream s(script);
    for (size_t i = 0; i < cases; ++i) s << "break e " << labels["case" + std::to_string(i)] << "\n";
    for (size_t i = 0; i < cases; ++i) {
      s << "run\n";
      for (unsigned r : registers) s << "reg(" << r << ")\n";
    }
    s << "quit\n";
  }
  RunOutsideTool({"timeout", "30", "gpsim", "-i", "-p", processor, hex.string(), "-c", script}, out,
                 std::chrono::seconds(35));
  // "reg(112)" answers "REG070[...] = $28 = 0b00101000".
  std::vector<unsigned> values;
  {
    std::ifstream in(out);
    std::regex valueLine(R"(\] = \$([0-9a-fA-F]+))");
    std::smatch m;
    for (std::string line; std::getline(in, line);)
      if (std::regex_search(line, m, valueLine)) values.push_back(std::stoul(m[1], nullptr, 16));
  }
  if (values.size() != cases * registers.size()) {
    ADD_FAILURE() << "gpsim output not understood for " << hex;
    return results;
  }
  for (size_t i = 0; i < cases; ++i)
    results.emplace_back(values.begin() + static_cast<std::ptrdiff_t>(i * registers.size()),
                         values.begin() + static_cast<std::ptrdiff_t>((i + 1) * registers.size()));
  return results;
}

}  // namespace dedavi::testing
