// "dedavic devices import" also keeps the debugger's device database beside the definitions:
// one entry per imported device in its family's file, other entries left as they were.

#include <gtest/gtest.h>

#include "icd/DefFile.h"
#include "project/BuildTestFolder.h"
#include "project/ChildProcess.h"
#include "support/OutsideTools.h"

namespace dedavi {
namespace {

using test::TBuildTestFolder;

// Each test gets a fresh TBuildTestFolder, and Out is its Defs folder. Every import in a test
// writes there, so a second import sees what the first one left.
class DevicesCommandDatabase : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OutsideToolAvailable("gpasm")) GTEST_SKIP() << "gpasm is not installed";
    Out = Dir.Folder("Defs");
  }
  // Runs dedavic with the device names after the options, and with its home and user folders
  // inside the test folder. Output keeps what the run printed, for the failure messages. A child
  // that did not exit normally returns -1, which matches no expected exit code.
  int Import(std::vector<std::string> devices) {
    std::vector<std::string> args = {DEDAVI_CLI, "devices", "import", "--out", Out};
    args.insert(args.end(), devices.begin(), devices.end());
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("out.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Dir.Folder("home"),
                                "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    TChildResult r = RunChildProcess(args, options);
    Output = TBuildTestFolder::Read(options.OutputFile);
    return r.Status == TChildStatus::Exited ? r.ExitCode : -1;
  }
  // Returns the entry names of one family file, in the order ReadDefFile gives them. A file that
  // cannot be read fails the test without stopping it, and only the entries returned are listed.
  std::vector<std::string> Names(const char* file) {
    std::vector<ADEVchipData> entries;
    std::string error;
    EXPECT_TRUE(ReadDefFile(Out + "/" + file, entries, error)) << error;
    std::vector<std::string> names;
    for (const ADEVchipData& e : entries) names.push_back(e.Name);
    return names;
  }

  TBuildTestFolder Dir;
  std::string Out, Output;
};

// P18F45J10 is imported but appears in neither list.
TEST_F(DevicesCommandDatabase, ImportedDevicesJoinTheirFamilyFiles) {
  ASSERT_EQ(Import({"P16F84A", "P18F452", "P18F45J10"}), 0) << Output;
  EXPECT_EQ(Names("PIC-16F.DEF"), std::vector<std::string>{"PIC16F84A"});
  EXPECT_EQ(Names("PIC-18F.DEF"), std::vector<std::string>{"PIC18F452"});  // J parts: no family

  // The second import adds P16F877A after the existing entry and imports P16F84A again without
  // adding a second copy. PIC-18F.DEF has no device of its family in this run and keeps its entry.
  ASSERT_EQ(Import({"P16F877A", "P16F84A"}), 0) << Output;
  EXPECT_EQ(Names("PIC-16F.DEF"), (std::vector<std::string>{"PIC16F84A", "PIC16F877A"}));
  EXPECT_EQ(Names("PIC-18F.DEF"), std::vector<std::string>{"PIC18F452"});
}

// The import exits with code 1 and names the damaged file. It leaves that file's bytes as they
// were and still writes the device's .tlk file.
TEST_F(DevicesCommandDatabase, ADamagedFamilyFileIsReportedAndKept) {
  Dir.Write("Defs/PIC-16F.DEF", "not a database");
  EXPECT_EQ(Import({"P16F84A"}), 1);
  EXPECT_NE(Output.find("PIC-16F.DEF"), std::string::npos) << Output;
  EXPECT_EQ(TBuildTestFolder::Read(Out + "/PIC-16F.DEF"), "not a database");
  EXPECT_EQ(TBuildTestFolder::Read(Out + "/P16F84A.tlk").empty(), false);
}

}  // namespace
}  // namespace dedavi
