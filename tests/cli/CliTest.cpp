// dedavic as scripts use it: exit status, the message lines, the usage errors.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <vector>

#include "project/BuildTestFolder.h"
#include "project/ChildProcess.h"
#include "support/OutsideTools.h"

namespace dedavi {
namespace {

using test::TBuildTestFolder;

struct TCliRun {
  int Status = -1;
  std::string Output;  // stdout and stderr together
};

class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program folder of the test's own: no device definitions unless a test adds them.
    Home = Dir.Folder("home");
    Dir.Folder("home/Defs");
    Dir.Folder("home/include");
  }

  TCliRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), DEDAVI_CLI);
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("out.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    TChildResult r = RunChildProcess(args, options);
    EXPECT_EQ(r.Status, TChildStatus::Exited) << r.Error;
    TCliRun run{r.ExitCode, TBuildTestFolder::Read(options.OutputFile)};
    EXPECT_EQ(run.Output.find("Sanitizer"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("runtime error"), std::string::npos) << run.Output;
    return run;
  }

  TBuildTestFolder Dir;
  std::string Home;
};

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  std::vector<std::vector<std::string>> cases = {
      {},
      {"frobnicate"},
      {"new"},
      {"new", "x.raz", "--device", "P16F877A"},
      {"new", "x.raz", "--clock", "20"},
      {"new", "x.raz", "--device", "P16F877A", "--clock", "fast"},
      {"new", "x.raz", "--device"},
      {"build"},
      {"build", "a.raz", "b.raz"},
      {"build", "a.raz", "--release"},
  };
  for (const auto& args : cases) {
    TCliRun r = Run(args);
    EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.Output.find("usage: dedavic"), std::string::npos) << r.Output;
  }
  TCliRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Output.find("build PATH.raz [--icd]"), std::string::npos);
}

TEST_F(CliTest, NewThenBuildPrintsOneTabSeparatedLinePerMessage) {
  std::string raz = Dir.Root + "proj/Demo.raz";
  TCliRun created = Run({"new", raz, "--device", "p16f877a", "--clock", "0"});
  ASSERT_EQ(created.Status, 0) << created.Output;
  EXPECT_TRUE(std::filesystem::exists(Dir.Root + "proj/Demo.c"));
  EXPECT_NE(TBuildTestFolder::Read(raz).find("Value=P16F877A"), std::string::npos);

  TCliRun built = Run({"build", raz});
  EXPECT_EQ(built.Status, 1);
  EXPECT_NE(built.Output.find("error\t0:0\t1000\tDevice clock can not be zero\t\n"), std::string::npos)
      << built.Output;
  EXPECT_NE(built.Output.find("File 'P16F877A.c' was not found"), std::string::npos) << built.Output;
}

TEST_F(CliTest, BuildWithoutDeviceFilesFailsWithTheReasonAndShowsPreprocessorMessages) {
  std::string raz = Dir.Root + "proj/Demo.raz";
  ASSERT_EQ(Run({"new", raz, "--device", "P16F877A", "--clock", "20"}).Status, 0);
  Dir.Write("proj/Demo.c", "#include \"absent.h\"\nvoid main(void) {}\n");

  TCliRun built = Run({"build", raz, "--icd"});
  EXPECT_EQ(built.Status, 1);
  EXPECT_NE(built.Output.find("absent.h"), std::string::npos) << built.Output;
  EXPECT_NE(built.Output.find("device memory map not found"), std::string::npos) << built.Output;

  TCliRun missing = Run({"build", Dir.Root + "nowhere/None.raz"});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_NE(missing.Output.find("was not found."), std::string::npos) << missing.Output;
}

// The README's example: it builds, its configuration word turns the watchdog off for the crystal,
// and gpsim, which models the timer, runs its interrupt routine and main loop together.
TEST_F(CliTest, BundledExampleBuildsAndRunsWithItsInterrupt) {
  // The source tree's examples/, found from this suite's (possibly absent) data folder.
  std::filesystem::path example =
      (std::filesystem::path(DEDAVI_TEST_DATA) / "../../../examples/blink").lexically_normal();
  std::filesystem::copy(example, Dir.Folder("blink"), std::filesystem::copy_options::recursive);
  Home = DEDAVI_PROGRAM_DIR;
  TCliRun built = Run({"build", Dir.Root + "blink/Blink.raz"});
  ASSERT_EQ(built.Status, 0) << built.Output;
  const std::string hex = TBuildTestFolder::Read(Dir.Root + "blink/Blink.hex");
  EXPECT_NE(hex.find(":02400E00723FFF"), std::string::npos) << hex;  // HS, no watchdog, power-up timer, no LVP

  TCliRun simulated = Run({"sim", Dir.Root + "blink/Blink.raz", "--break", "Blink.c:79", "--run", "--run",
                           "--print", "step"});
  EXPECT_EQ(simulated.Status, 0) << simulated.Output;
  EXPECT_NE(simulated.Output.find("step\t2\t0x02"), std::string::npos) << simulated.Output;

  if (!testing::OutsideToolAvailable("gpsim")) GTEST_SKIP() << "gpsim is not installed";
  const std::string lst = TBuildTestFolder::Read(Dir.Root + "blink/Blink.lst");
  auto addressOf = [&](const std::string& name) {
    std::smatch m;
    const std::regex line("\\$([0-9A-Fa-f]{4})\\s+" + name + "\\s*\\n");
    return std::regex_search(lst, m, line) ? std::stoul(m[1], nullptr, 16) : 0ul;
  };
  const unsigned long overflows = addressOf("_overflows"), blinks = addressOf("_blinks");
  ASSERT_TRUE(overflows && blinks) << lst;
  Dir.Write("run.stc", "break c 2000000\nrun\nreg(" + std::to_string(overflows) + ")\nreg(" +
                                                  std::to_string(blinks) + ")\nquit\n");
  TChildProcessOptions options;
  options.OutputFile = Dir.Path("gpsim.txt");
  options.Timeout = std::chrono::seconds(60);
  RunChildProcess({"gpsim", "-i", "-p", "p16f877a", Dir.Root + "blink/Blink.hex", "-c", Dir.Path("run.stc")}, options);
  const std::string text = TBuildTestFolder::Read(options.OutputFile);
  std::vector<unsigned long> values;
  const std::regex value(R"(REG[0-9a-fA-F]+\[.*\] = \$([0-9a-fA-F]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), value); it != std::sregex_iterator(); ++it)
    values.push_back(std::stoul((*it)[1], nullptr, 16));
  ASSERT_EQ(values.size(), 2u) << text;
  // Timer 0 at 1:256 overflows every 65536 cycles: 30 times in two million; the loop takes about
  // 70000 cycles a pass, and lights the LED every other pass.
  EXPECT_GE(values[0], 29u) << text;
  EXPECT_LE(values[0], 31u) << text;
  EXPECT_GE(values[1], 10u) << text;
  EXPECT_LE(values[1], 20u) << text;
}

// Each compiled source leaves its unit beside it; --mir adds the optimized instruction listing.
TEST_F(CliTest, BuildWritesTheUnitAndOnRequestTheInstructionListing) {
  Home = DEDAVI_PROGRAM_DIR;
  std::string raz = Dir.Root + "proj/Demo.raz";
  ASSERT_EQ(Run({"new", raz, "--device", "P16F877A", "--clock", "20"}).Status, 0);
  Dir.Write("proj/Demo.c", "char x;\nvoid main(void)\n{\n  while (x) x = 0;\n}\n");

  TCliRun plain = Run({"build", raz});
  EXPECT_TRUE(std::filesystem::exists(Dir.Root + "proj/Demo.tvl")) << plain.Output;
  EXPECT_FALSE(std::filesystem::exists(Dir.Root + "proj/Demo.mir"));

  std::filesystem::remove(Dir.Root + "proj/Demo.tvl");
  TCliRun listed = Run({"build", raz, "--mir"});
  EXPECT_TRUE(std::filesystem::exists(Dir.Root + "proj/Demo.tvl")) << listed.Output;
  std::string listing = TBuildTestFolder::Read(Dir.Root + "proj/Demo.mir");
  EXPECT_NE(listing.find("_main:"), std::string::npos) << listing;
  EXPECT_NE(listing.find("L_main_0:"), std::string::npos) << listing;
  EXPECT_NE(listing.find("while (x) x = 0;"), std::string::npos) << "source lines head the instructions\n" << listing;
}

}  // namespace
}  // namespace dedavi
