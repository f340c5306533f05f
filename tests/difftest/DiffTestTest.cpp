// The differential tester in CI: a fixed list of generated programs must give the oracle's
// results at every optimisation level, and every saved reduced failure must give the results
// recorded in it. The long runs are scripts/difftest.sh.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "difftest/DiffRunner.h"
#include "difftest/ProgramGenerator.h"
#include "project/BuildTestFolder.h"
#include "support/OutsideTools.h"

namespace dedavi::difftest {
namespace {

namespace fs = std::filesystem;

// Paths come from compile definitions. The test folder becomes the runner's scratch area and holds
// its private program folder too.
TDiffSettings SettingsIn(const test::TBuildTestFolder& dir) {
  TDiffSettings s;
  s.Dedavic = DEDAVI_CLI;
  s.ProgramHome = DEDAVI_PROGRAM_DIR;
  s.WorkDir = dir.Root;
  return s;
}

// Checks for the oracle's tools and mcpp. gpsim is checked separately, only where a test needs it.
bool ToolsPresent() {
  for (const char* tool : {"avr-gcc", "simavr", "mcpp"})
    if (!testing::OutsideToolAvailable(tool)) return false;
  return true;
}

// The same seed must give the same text, and parsing its DUMP lines back must give the generator's
// compared objects with the same order and sizes.
TEST(ProgramGenerator, SameSeedSameProgramAndEveryComparedObjectIsReported) {
  for (uint64_t seed : {1u, 2u, 77u}) {
    const TGeneratedProgram a = GenerateProgram(seed), b = GenerateProgram(seed);
    EXPECT_EQ(a.Source, b.Source);
    const std::vector<TComparedObject> reported = ComparedObjectsOf(a.Source);
    ASSERT_EQ(reported.size(), a.Compared.size()) << a.Source;
    for (size_t i = 0; i < reported.size(); ++i) {
      EXPECT_EQ(reported[i].Name, a.Compared[i].Name);
      EXPECT_EQ(reported[i].Size, a.Compared[i].Size);
    }
  }
  EXPECT_NE(GenerateProgram(1).Source, GenerateProgram(2).Source);
}

TEST(ProgramGenerator, FeaturesSwitchedOffStayOut) {
  TGeneratorFeatures f;
  f.Unions = f.BitFields = f.FunctionPointers = f.Switches = f.LongTypes = false;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    const std::string text = GenerateProgram(seed, f).Source;
    // Searches only from the first "#endif", which belongs to the prelude, so the prelude's own
    // text cannot match.
    const std::string body = text.substr(text.find("#endif"));
    EXPECT_EQ(body.find("union"), std::string::npos);
    EXPECT_EQ(body.find(" : "), body.find(" : ("));  // no bit-field widths, only ?: arms
    EXPECT_EQ(body.find("fnptr"), std::string::npos);
    EXPECT_EQ(body.find("switch"), std::string::npos);
    EXPECT_EQ(body.find("(u32)"), std::string::npos);  // only the checksum of the globals is 4 bytes
    EXPECT_EQ(body.find("s32"), std::string::npos);
  }
}

TEST(ProgramGenerator, ArraysGrowWithTheDevicesRam) {
  // The longest array declared in the programs of seeds 1..40.
  auto longest = [](const TProgramLimits& limits) {
    int most = 0;
    std::regex array(R"(\w+\[(\d+)\];|\w+\[(\d+)\] = \{)");
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      const std::string text = GenerateProgram(seed, {}, limits).Source;
      for (auto it = std::sregex_iterator(text.begin(), text.end(), array); it != std::sregex_iterator(); ++it)
        most = std::max(most, std::stoi((*it)[1].matched ? (*it)[1].str() : (*it)[2].str()));
    }
    return most;
  };
  // With the default limits the test expects 4, the most that 2 << Pick(2) gives. 1536 bytes of
  // RAM raise the shifts to 4, giving up to 2 << 3 = 16.
  EXPECT_EQ(longest({}), 4);
  EXPECT_EQ(longest({1536, 16384}), 16);
}

// The seeds CI runs, with the features of CiFeatures().
const uint64_t kFixedSeeds[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13};


class FixedSeeds : public ::testing::TestWithParam<uint64_t> {};

TEST_P(FixedSeeds, AgreeWithTheOracleAtEveryLevel) {
  if (!ToolsPresent()) GTEST_SKIP() << "avr-gcc, simavr or mcpp is not installed";
  test::TBuildTestFolder dir;
  TDiffSettings settings = SettingsIn(dir);
  // The gpsim cross-check runs only for seeds divisible by 4 (4, 8 and 12 of the list), and only
  // where gpsim is installed.
  settings.AlsoGpsim = testing::OutsideToolAvailable("gpsim") && GetParam() % 4 == 0;
  TDiffRunner runner(settings);
  const TGeneratedProgram program = GenerateProgram(GetParam(), CiFeatures());
  const TCheckResult r = runner.Check(program.Source, program.Compared);
  // A program the oracle rejects ends the test, since nothing was compared.
  ASSERT_TRUE(r.OracleOk) << r.Report << program.Source;
  EXPECT_FALSE(r.Failed) << r.Signature << "\n" << r.Report << program.Source;
}

INSTANTIATE_TEST_SUITE_P(DiffTest, FixedSeeds, ::testing::ValuesIn(kFixedSeeds));

// PIC18 builds run in gpsim. The seeds share one runner, so its program folder is staged once.
const uint64_t kFixedSeeds18[] = {1, 2, 4, 5, 6};

TEST(FixedSeeds18, AgreeWithTheOracleAtEveryLevel) {
  if (!ToolsPresent() || !testing::OutsideToolAvailable("gpsim")) GTEST_SKIP() << "avr-gcc, simavr, mcpp or gpsim is not installed";
  test::TBuildTestFolder dir;
  TDiffSettings settings = SettingsIn(dir);
  settings.Device = "P18F452";
  TDiffRunner runner(settings);
  // The limits are taken from the device's map, so the programs draw the larger arrays and counts
  // that a chip with more RAM allows.
  const TProgramLimits limits = ProgramLimitsOf(settings.ProgramHome, settings.Device);
  // More than 1024 bytes of RAM is what switches the generator to its larger draws.
  EXPECT_GT(limits.RamBytes, 1024);
  for (uint64_t seed : kFixedSeeds18) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const TGeneratedProgram program = GenerateProgram(seed, CiFeatures(), limits);
    const TCheckResult r = runner.Check(program.Source, program.Compared);
    ASSERT_TRUE(r.OracleOk) << r.Report << program.Source;
    EXPECT_FALSE(r.Failed) << r.Signature << "\n" << r.Report << program.Source;
  }
}

// A routine longer than a page cannot be linked for the chip: the program is skipped, not failed.
TEST(DiffRunner, RoutineLongerThanAPageIsSkippedNotFailed) {
  if (!ToolsPresent()) GTEST_SKIP() << "avr-gcc, simavr or mcpp is not installed";
  std::string body;
  // 250 shift-and-xor statements in main make one routine too long for a program memory page.
  for (int i = 0; i < 250; ++i) body += "  gl = (gl << 1) ^ in1;\n";
  const std::string source = ProgramPrelude() +
                             "volatile u32 in1 = 5;\nu32 gl = 1;\n"
                             "void done(void)\n{\n  DUMP(gl, 4);\n  FINISH();\n}\n"
                             "void main(void)\n{\n" + body + "  done();\n}\n";
  test::TBuildTestFolder dir;
  TDiffSettings settings = SettingsIn(dir);
  // Only level 0 is built; it is expected to be refused and listed in Skipped as "L0".
  settings.Levels = {0};
  TDiffRunner runner(settings);
  const TCheckResult r = runner.Check(source, ComparedObjectsOf(source));
  ASSERT_TRUE(r.OracleOk) << r.Report;
  EXPECT_FALSE(r.Failed) << r.Signature << "\n" << r.Report;
  EXPECT_EQ(r.Skipped, "L0") << r.Report;
}

// Each saved reduced failure, with the oracle's bytes recorded in it.
std::vector<std::string> SavedCases() {
  // Returns the sorted names of the .c files in the cases folder, or an empty list when the folder
  // does not exist.
  std::vector<std::string> out;
  const fs::path folder = fs::path(DEDAVI_TEST_DATA) / "cases";
  if (fs::exists(folder))
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".c") out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

class SavedCase : public ::testing::TestWithParam<std::string> {};

TEST_P(SavedCase, GivesTheRecordedResults) {
  // Only mcpp is needed, because the expected bytes come from the file and no oracle runs.
  if (!testing::OutsideToolAvailable("mcpp")) GTEST_SKIP() << "mcpp is not installed";
  std::ifstream in(fs::path(DEDAVI_TEST_DATA) / "cases" / GetParam(), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  const std::string source = text.str();
  const TObjectBytes expected = ExpectedBytesOf(source);
  ASSERT_FALSE(expected.empty()) << "no // expect lines";
  test::TBuildTestFolder dir;
  TDiffSettings settings = SettingsIn(dir);
  // A PIC18 case names its device; it runs in gpsim.
  if (const std::string device = DeviceOf(source); !device.empty()) {
    // A case without a device line runs on the default PIC16 device. A case with one needs gpsim.
    if (!testing::OutsideToolAvailable("gpsim")) GTEST_SKIP() << "gpsim is not installed";
    settings.Device = device;
  }
  TDiffRunner runner(settings);
  const TCheckResult r = runner.CheckAgainst(source, ComparedObjectsOf(source), expected);
  ASSERT_TRUE(r.OracleOk) << r.Report;
  EXPECT_FALSE(r.Failed) << r.Signature << "\n" << r.Report;
}

INSTANTIATE_TEST_SUITE_P(DiffTest, SavedCase, ::testing::ValuesIn(SavedCases()));
// Lets the suite be empty when there are no saved cases.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(SavedCase);

}  // namespace
}  // namespace dedavi::difftest
