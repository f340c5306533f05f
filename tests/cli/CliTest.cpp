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

// One dedavic run as Run returns it: the child's exit code and everything it printed, read back
// from the output file.
struct TCliRun {
  int Status = -1;
  std::string Output;  // stdout and stderr together
};

// Each test gets a folder of its own. Home is what DEDAVI_HOME points to: the empty program folder
// made by SetUp, unless a test sets it to DEDAVI_PROGRAM_DIR before its first Run.
class CliTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A program folder of the test's own: no device definitions unless a test adds them.
    Home = Dir.Folder("home");
    // Defs and include exist but are empty, so a build in a test that keeps this Home finds no
    // device files. The "was not found" and "memory map not found" checks below depend on this.
    Dir.Folder("home/Defs");
    Dir.Folder("home/include");
  }

  // Puts the binary in front of the arguments and sends stdout and stderr to out.txt. Home and the
  // user folder reach the child through the environment, so every run of one test sees the same
  // folders.
  TCliRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), DEDAVI_CLI);
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("out.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    TChildResult r = RunChildProcess(args, options);
    // Any status other than a normal exit fails the test. The run is still returned, so the
    // caller's checks print the output.
    EXPECT_EQ(r.Status, TChildStatus::Exited) << r.Error;
    TCliRun run{r.ExitCode, TBuildTestFolder::Read(options.OutputFile)};
    // Every run also fails if a sanitizer report or an undefined-behaviour "runtime error" shows
    // up in the output, whatever the exit code.
    EXPECT_EQ(run.Output.find("Sanitizer"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("runtime error"), std::string::npos) << run.Output;
    return run;
  }

  TBuildTestFolder Dir;
  std::string Home;
};

TEST_F(CliTest, UsageErrorsExitWithTwo) {
  // Each command line has a missing or extra argument, a missing or non-numeric option value, an
  // unknown option, a device name that is a path, or a missing or unknown devices subcommand.
  // Every case must exit with 2 and print the usage text.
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
      {"new", "x.raz", "--device", "../../etc/passwd", "--clock", "20"},
      {"new", "x.raz", "--device", "P16F877A", "--clock", "20", "--flags"},
      {"devices"},
      {"devices", "frob"},
      {"devices", "import"},
      {"devices", "import", "P16F84A", "--all"},
  };
  for (const auto& args : cases) {
    TCliRun r = Run(args);
    EXPECT_EQ(r.Status, 2) << ::testing::PrintToString(args);
    EXPECT_NE(r.Output.find("usage: dedavic"), std::string::npos) << r.Output;
  }
  // The relative x.raz would land in the test's working directory if any of the rejected new
  // commands had gone ahead.
  EXPECT_FALSE(std::filesystem::exists("x.raz"));
  // --help on its own is not a usage error: it exits with 0 and prints the full usage, which
  // includes build with --icd.
  TCliRun help = Run({"--help"});
  EXPECT_EQ(help.Status, 0);
  EXPECT_NE(help.Output.find("build PATH.raz [--icd]"), std::string::npos);
}

// Every command answers --help with its own usage, whatever else the line holds.
TEST_F(CliTest, EveryCommandAnswersHelpWithItsUsage) {
  const struct {
    std::vector<std::string> args;
    const char* usage;
  } cases[] = {
      {{"new", "--help"}, "usage: dedavic new PATH.raz --device NAME --clock MHZ [--flags OPT,...]"},
      {{"new", "x.raz", "--device", "P16F877A", "-h"}, "usage: dedavic new PATH.raz"},
      {{"build", "--help"}, "usage: dedavic build PATH.raz [--icd] [--mir]"},
      {{"build", "a.raz", "--icd", "--help"}, "usage: dedavic build PATH.raz"},
      {{"sim", "--help"}, "usage: dedavic sim PATH.raz [options] [actions]"},
      {{"sim", "a.raz", "--run", "--help"}, "3 cycle limit reached"},
      {{"devices", "--help"}, "usage: dedavic devices import|list"},
      {{"devices", "import", "--help"}, "usage: dedavic devices import [--out DIR]"},
      {{"devices", "list", "--help"}, "usage: dedavic devices list"},
      {{"help", "build"}, "usage: dedavic build PATH.raz"},
      {{"help"}, "usage: dedavic <command>"},
  };
  for (const auto& c : cases) {
    TCliRun r = Run(c.args);
    EXPECT_EQ(r.Status, 0) << ::testing::PrintToString(c.args) << r.Output;
    EXPECT_NE(r.Output.find(c.usage), std::string::npos) << ::testing::PrintToString(c.args) << r.Output;
    // Help is not a complaint, so no case may print a "dedavic: " prefixed line.
    EXPECT_EQ(r.Output.find("dedavic: "), std::string::npos) << r.Output;  // no complaint
  }
  // new given -h must not write the source file it would create next to x.raz.
  EXPECT_FALSE(std::filesystem::exists("x.c"));
}

// A project file is outside input: its device name and file names must not reach the disk or
// the preprocessor as paths or options they were not meant to be.
TEST_F(CliTest, BuildRefusesProjectFilesThatPointOutsideTheirFolders) {
  // The real program folder, so the P16F877A cases fail only on the bad entry each one carries.
  Home = DEDAVI_PROGRAM_DIR;
  Dir.Write("proj/Main.c", "void main(void) {}\n");
  const std::string rest = "[DeviceClock]\nValue=20\n[ProjectFiles]\nCount=1\nValue0=";
  // The cases are a device name that is a relative path, a device name followed by a space and a
  // preprocessor option, a project file that leaves its folder with ../, and a PLDFiles entry that
  // leaves it with a backslash.
  const struct {
    std::string text, message;
  } cases[] = {
      {"[DeviceName]\nValue=../../etc/passwd\n" + rest + "Main.c\n", "device name \"../../etc/passwd\" is not valid"},
      {"[DeviceName]\nValue=P16F877A -DX=1\n" + rest + "Main.c\n", "\"P16F877A -DX=1\" is not valid"},
      {"[DeviceName]\nValue=P16F877A\n" + rest + "../../../../../etc/passwd\n",
       "entry \"../../../../../etc/passwd\" leaves its folder"},
      {"[DeviceName]\nValue=P16F877A\n" + rest + "Main.c\n[PLDFiles]\nCount=1\nValue0=..\\x.pld\n", "PLDFiles entry"},
  };
  for (const auto& c : cases) {
    Dir.Write("proj/Bad.raz", c.text);
    TCliRun r = Run({"build", Dir.Root + "proj/Bad.raz"});
    EXPECT_EQ(r.Status, 1) << r.Output;
    EXPECT_NE(r.Output.find(c.message), std::string::npos) << r.Output;
    // No bad value may reach the preprocessor: no output line names it, and Main.c is never
    // compiled into Main.tvl.
    EXPECT_EQ(r.Output.find("preprocessor"), std::string::npos) << r.Output;
    EXPECT_FALSE(std::filesystem::exists(Dir.Root + "proj/Main.tvl"));
  }
}

// --flags and --scheme are checked against the device's own options; the project keeps them as
// the option list shows them, and the configuration word follows. A watchdog left on is
// pointed out by new and by build.
TEST_F(CliTest, NewSetsConfigurationOptionsAndPointsOutAWatchdogLeftOn) {
  Home = DEDAVI_PROGRAM_DIR;
  // A user scheme file with one scheme, Crystal. P16F877A has _HS_OSC but not _XINST_OFF, so new
  // must name _XINST_OFF and keep only _HS_OSC.
  Dir.Write("user/flags.ini", "[Crystal]\nCount=2\nvalue0=_HS_OSC = $3FFE\nvalue1=_XINST_OFF = $FFBF\n");
  const std::string program = "char x;\nvoid main(void)\n{\n  while (1) x++;\n}\n";

  // The device, the scheme and a flag are given in lower or mixed case, and --flags appears twice.
  // Both flag lists are merged.
  TCliRun chosen = Run({"new", Dir.Root + "a/A.raz", "--device", "p16f877a", "--clock", "20", "--scheme", "crystal",
                        "--flags", "_wdt_off,_PWRTE_ON", "--flags", "_LVP_OFF"});
  ASSERT_EQ(chosen.Status, 0) << chosen.Output;
  EXPECT_NE(chosen.Output.find("_XINST_OFF"), std::string::npos) << "the scheme's option the device lacks is named\n"
                                                                  << chosen.Output;
  // _WDT_OFF is among the flags, so new must not give the watchdog hint.
  EXPECT_EQ(chosen.Output.find("Watchdog"), std::string::npos) << chosen.Output;
  // Count is 4: the scheme's _HS_OSC plus the three --flags, stored in upper case with their
  // values, and without _XINST_OFF.
  EXPECT_NE(TBuildTestFolder::Read(Dir.Root + "a/A.raz")
                .find("[DeviceFlags]\nCount=4\nValue0=_HS_OSC = $3FFE\nValue1=_WDT_OFF = $3FFB\n"
                      "Value2=_PWRTE_ON = $3FF7\nValue3=_LVP_OFF = $3F7F\n"),
            std::string::npos)
      << TBuildTestFolder::Read(Dir.Root + "a/A.raz");
  Dir.Write("a/A.c", program);
  TCliRun built = Run({"build", Dir.Root + "a/A.raz"});
  ASSERT_EQ(built.Status, 0) << built.Output;
  // 1006 is the number of the watchdog hint (see the build of B below), so this build must not
  // give it.
  EXPECT_EQ(built.Output.find("\t1006\t"), std::string::npos) << built.Output;
  // The hex file must hold this configuration record for the chosen options. The bundled example
  // below checks for the same record.
  EXPECT_NE(TBuildTestFolder::Read(Dir.Root + "a/A.hex").find(":02400E00723FFF"), std::string::npos);

  TCliRun plain = Run({"new", Dir.Root + "b/B.raz", "--device", "P16F877A", "--clock", "4"});
  ASSERT_EQ(plain.Status, 0) << plain.Output;
  // With no --scheme and no --flags, new gives the hint and names the option that would turn the
  // watchdog off.
  EXPECT_NE(plain.Output.find("hint: Watchdog timer left on"), std::string::npos) << plain.Output;
  EXPECT_NE(plain.Output.find("_WDT_OFF turns it off"), std::string::npos) << plain.Output;
  Dir.Write("b/B.c", program);
  built = Run({"build", Dir.Root + "b/B.raz"});
  ASSERT_EQ(built.Status, 0) << built.Output;
  // Build prints the same hint as a tab-separated line: kind, position 0:0, number 1006, text.
  EXPECT_NE(built.Output.find("hint\t0:0\t1006\tWatchdog timer left on"), std::string::npos) << built.Output;

  // Two cases exit with 2 and name the flag: a misspelt one, and one missing its underscore inside
  // a list that holds an empty item. An unknown scheme exits with 2 and lists the schemes. An
  // unknown device exits with 1 even though a flag is given.
  const struct {
    std::vector<std::string> args;
    int status;
    const char* message;
  } refused[] = {
      {{"--flags", "_HS_OSC,_WDT_OF"}, 2, "P16F877A has no configuration option '_WDT_OF'; its options: _LP_OSC,"},
      {{"--flags", "HS_OSC,,_WDT_OFF"}, 2, "no configuration option 'HS_OSC';"},
      {{"--scheme", "Fast"}, 2, "flags.ini has no scheme 'Fast' (its schemes: Crystal)"},
      {{"--device", "P16F999", "--flags", "_HS_OSC"}, 1, "P16F999 has no definition"},
  };
  for (const auto& c : refused) {
    std::vector<std::string> args = {"new", Dir.Root + "c/C.raz", "--clock", "20"};
    // Every case except the device one gets P16F877A, so only the option under test is wrong.
    if (c.args[0] != "--device") args.insert(args.end(), {"--device", "P16F877A"});
    args.insert(args.end(), c.args.begin(), c.args.end());
    TCliRun r = Run(args);
    EXPECT_EQ(r.Status, c.status) << r.Output;
    EXPECT_NE(r.Output.find(c.message), std::string::npos) << r.Output;
    // A refused new writes neither the project file nor its source.
    EXPECT_FALSE(std::filesystem::exists(Dir.Root + "c/C.raz"));
    EXPECT_FALSE(std::filesystem::exists(Dir.Root + "c/C.c"));
  }
}

TEST_F(CliTest, NewThenBuildPrintsOneTabSeparatedLinePerMessage) {
  std::string raz = Dir.Root + "proj/Demo.raz";
  // new accepts clock 0. build then reports it as error 1000 at 0:0, and because Defs is empty it
  // also reports the device file as missing.
  TCliRun created = Run({"new", raz, "--device", "p16f877a", "--clock", "0"});
  ASSERT_EQ(created.Status, 0) << created.Output;
  EXPECT_TRUE(std::filesystem::exists(Dir.Root + "proj/Demo.c"));
  // The device name typed in lower case is stored in upper case.
  EXPECT_NE(TBuildTestFolder::Read(raz).find("Value=P16F877A"), std::string::npos);

  TCliRun built = Run({"build", raz});
  EXPECT_EQ(built.Status, 1);
  EXPECT_NE(built.Output.find("error\t0:0\t1000\tDevice clock can not be zero\t\n"), std::string::npos)
      << built.Output;
  EXPECT_NE(built.Output.find("File 'P16F877A.c' was not found"), std::string::npos) << built.Output;
}

// The device list is what Defs/ holds, of both families: a PIC18 name makes a PIC18 project, a
// name outside the list is refused by new and named by build.
TEST_F(CliTest, NewTakesDevicesOfBothFamiliesAndNamesAnUnknownOne) {
  Home = DEDAVI_PROGRAM_DIR;
  TCliRun created = Run({"new", Dir.Root + "a/A.raz", "--device", "p18f452", "--clock", "40"});
  ASSERT_EQ(created.Status, 0) << created.Output;
  const std::string raz = TBuildTestFolder::Read(Dir.Root + "a/A.raz");
  // The PIC18 name is stored in upper case, and the project's library path is the p18 one, never
  // the p16 one.
  EXPECT_NE(raz.find("[DeviceName]\nValue=P18F452\n"), std::string::npos) << raz;
  EXPECT_NE(raz.find("Uses/p18/"), std::string::npos) << raz;
  EXPECT_EQ(raz.find("Uses/p16/"), std::string::npos) << raz;

  // P19F452 has no definition in Defs, so new exits with 1, gives the reason and writes nothing.
  TCliRun unknown = Run({"new", Dir.Root + "b/B.raz", "--device", "P19F452", "--clock", "40"});
  EXPECT_EQ(unknown.Status, 1) << unknown.Output;
  EXPECT_NE(unknown.Output.find("P19F452 has no definition in"), std::string::npos) << unknown.Output;
  EXPECT_NE(unknown.Output.find("neither a PIC16 nor a PIC18 device"), std::string::npos) << unknown.Output;
  EXPECT_FALSE(std::filesystem::exists(Dir.Root + "b/B.raz"));
  EXPECT_FALSE(std::filesystem::exists(Dir.Root + "b/B.c"));

  std::string renamed = raz;
  // 13 is the length of "Value=P18F452" (6 + 7), so only the device name changes in an otherwise
  // valid PIC18 project.
  renamed.replace(renamed.find("Value=P18F452"), 13, "Value=P19F452");
  Dir.Write("a/C.raz", renamed);
  Dir.Write("a/A.c", "void main(void) {}\n");
  TCliRun built = Run({"build", Dir.Root + "a/C.raz"});
  EXPECT_EQ(built.Status, 1);
  EXPECT_NE(built.Output.find("error\t0:0\t1008\tUnknown device P19F452: there is no definition "
                              "Defs/P19F452.c, so it is neither a PIC16 nor a PIC18 device of this installation"),
            std::string::npos)
      << built.Output;
  // The unknown device stops build with error 1008 before any hex file is written.
  EXPECT_FALSE(std::filesystem::exists(Dir.Root + "a/C.hex"));
}

TEST_F(CliTest, BuildWithoutDeviceFilesFailsWithTheReasonAndShowsPreprocessorMessages) {
  std::string raz = Dir.Root + "proj/Demo.raz";
  ASSERT_EQ(Run({"new", raz, "--device", "P16F877A", "--clock", "20"}).Status, 0);
  // An include that cannot be found, in a home with no device files.
  Dir.Write("proj/Demo.c", "#include \"absent.h\"\nvoid main(void) {}\n");

  TCliRun built = Run({"build", raz, "--icd"});
  EXPECT_EQ(built.Status, 1);
  EXPECT_NE(built.Output.find("absent.h"), std::string::npos) << built.Output;
  // One run must report both problems: the preprocessor's message naming absent.h and the missing
  // memory map.
  EXPECT_NE(built.Output.find("device memory map not found"), std::string::npos) << built.Output;

  // A project file that does not exist gives exit 1 with "was not found.", not a usage error.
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
  // The example is copied so its build outputs land in the test folder and not in the source tree.
  std::filesystem::copy(example, Dir.Folder("blink"), std::filesystem::copy_options::recursive);
  Home = DEDAVI_PROGRAM_DIR;
  TCliRun built = Run({"build", Dir.Root + "blink/Blink.raz"});
  ASSERT_EQ(built.Status, 0) << built.Output;
  const std::string hex = TBuildTestFolder::Read(Dir.Root + "blink/Blink.hex");
  EXPECT_NE(hex.find(":02400E00723FFF"), std::string::npos) << hex;  // HS, no watchdog, power-up timer, no LVP

  // First our own simulator: two --run at a breakpoint in Blink.c, after which step must print as
  // 2 (0x02).
  TCliRun simulated = Run({"sim", Dir.Root + "blink/Blink.raz", "--break", "Blink.c:79", "--run", "--run",
                           "--print", "step"});
  EXPECT_EQ(simulated.Status, 0) << simulated.Output;
  EXPECT_NE(simulated.Output.find("step\t2\t0x02"), std::string::npos) << simulated.Output;

  // The rest needs gpsim. Without it the test is skipped, after the build and our own simulation
  // have been checked.
  if (!testing::OutsideToolAvailable("gpsim")) GTEST_SKIP() << "gpsim is not installed";
  const std::string lst = TBuildTestFolder::Read(Dir.Root + "blink/Blink.lst");
  // Finds a variable's address in the listing, from a "$" and four hex digits followed by the name
  // at the end of a line. For example "$0021 _overflows" gives 33, and no match gives 0.
  auto addressOf = [&](const std::string& name) {
    std::smatch m;
    const std::regex line("\\$([0-9A-Fa-f]{4})\\s+" + name + "\\s*\\n");
    return std::regex_search(lst, m, line) ? std::stoul(m[1], nullptr, 16) : 0ul;
  };
  const unsigned long overflows = addressOf("_overflows"), blinks = addressOf("_blinks");
  // An address of 0 means a variable is missing from the listing, so the test stops instead of
  // reading register 0.
  ASSERT_TRUE(overflows && blinks) << lst;
  // The script stops at cycle 2000000, prints both registers by their decimal addresses and quits.
  Dir.Write("run.stc", "break c 2000000\nrun\nreg(" + std::to_string(overflows) + ")\nreg(" +
                                                  std::to_string(blinks) + ")\nquit\n");
  TChildProcessOptions options;
  options.OutputFile = Dir.Path("gpsim.txt");
  options.Timeout = std::chrono::seconds(60);
  // The exit status of gpsim is not checked. Only the two values it prints matter.
  RunChildProcess({"gpsim", "-i", "-p", "p16f877a", Dir.Root + "blink/Blink.hex", "-c", Dir.Path("run.stc")}, options);
  const std::string text = TBuildTestFolder::Read(options.OutputFile);
  std::vector<unsigned long> values;
  // Each "REG... = $hh" line gives one register value in hex, in the order the script asked for
  // them: overflows, then blinks.
  const std::regex value(R"(REG[0-9a-fA-F]+\[.*\] = \$([0-9a-fA-F]+))");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), value); it != std::sregex_iterator(); ++it)
    values.push_back(std::stoul((*it)[1], nullptr, 16));
  ASSERT_EQ(values.size(), 2u) << text;
  // Timer 0 at 1:256 overflows every 65536 cycles: 30 times in two million; the loop takes about
  // 70000 cycles a pass, and lights the LED every other pass.
  EXPECT_GE(values[0], 29u) << text;
  // 2000000 / 65536 is about 30.5, so 29 to 31 overflows are allowed. About 28 passes of 70000
  // cycles give about 14 blinks, checked loosely as 10 to 20.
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
  // Without --mir the build writes only the unit Demo.tvl beside the source.
  EXPECT_FALSE(std::filesystem::exists(Dir.Root + "proj/Demo.mir"));

  // The unit is removed first, so the --mir build has to write it again.
  std::filesystem::remove(Dir.Root + "proj/Demo.tvl");
  TCliRun listed = Run({"build", raz, "--mir"});
  EXPECT_TRUE(std::filesystem::exists(Dir.Root + "proj/Demo.tvl")) << listed.Output;
  std::string listing = TBuildTestFolder::Read(Dir.Root + "proj/Demo.mir");
  EXPECT_NE(listing.find("_main:"), std::string::npos) << listing;
  EXPECT_NE(listing.find("L_main_0:"), std::string::npos) << listing;
  // The listing must show the main procedure's label, its loop label, and the C line of the loop.
  EXPECT_NE(listing.find("while (x) x = 0;"), std::string::npos) << "source lines head the instructions\n" << listing;
}

}  // namespace
}  // namespace dedavi
