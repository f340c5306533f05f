// dedavic as scripts use it: exit status, the message lines, the usage errors.

#include <gtest/gtest.h>

#include <filesystem>

#include "project/BuildTestFolder.h"
#include "project/ChildProcess.h"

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
    EXPECT_EQ(r.Status, 2) << testing::PrintToString(args);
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

TEST_F(CliTest, BundledExampleBuildsWithoutCrashing) {
  // The source tree's examples/, found from this suite's (possibly absent) data folder.
  std::filesystem::path example =
      (std::filesystem::path(DEDAVI_TEST_DATA) / "../../../examples/blink").lexically_normal();
  std::filesystem::copy(example, Dir.Folder("blink"), std::filesystem::copy_options::recursive);
  Home = DEDAVI_PROGRAM_DIR;
  TCliRun built = Run({"build", Dir.Root + "blink/Blink.raz"});
  EXPECT_TRUE(built.Status == 0 || built.Status == 1) << built.Output;
  EXPECT_NE(built.Output.find("Blink.raz"), std::string::npos) << built.Output;
  EXPECT_TRUE(std::filesystem::exists(Dir.Root + "blink/Blink.cp"));
  EXPECT_EQ(built.Output.find("preprocessor reported"), std::string::npos) << built.Output;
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
