// "dedavic sim" on a hand-made project with its debug information: runs to breakpoints, steps,
// prints variables, the cycle count and time; the exit status tells how it stopped; mistakes in
// the project or the command line are named.

#include <gtest/gtest.h>

#include <filesystem>

#include "debug/DbgProgram.h"
#include "project/BuildTestFolder.h"
#include "project/ChildProcess.h"

namespace dedavi {
namespace {

using test::TBuildTestFolder;

// Holds one command-line run: the exit code, left at -1 until a run fills it in, and everything
// the process printed.
struct TSimRun {
  int Status = -1;
  std::string Output;  // stdout and stderr together
};

// Each test gets a fresh folder: SetUp makes a P16F877A project at a 4 MHz clock with "new", then
// saves the hand-made counter program's debug information beside it as Counter.dbg, which "sim"
// reads. Later steps may overwrite or delete that file.
class SimCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Home = Dir.Folder("home");
    Dir.Folder("home/Defs");
    Raz = Dir.Root + "proj/Counter.raz";
    // The project must exist before the debug file is written next to it; ASSERT stops the test if
    // "new" fails.
    ASSERT_EQ(Run({"new", Raz, "--device", "P16F877A", "--clock", "4"}).Status, 0);
    Dbg = Dir.Root + "proj/Counter.dbg";
    ASSERT_TRUE(test::CounterProgram().Save(Dbg));
  }

  // Points the home and user folders into the test folder and sends both output streams to
  // out.txt, which is read back. The child must exit by itself within 60 seconds, and any
  // sanitizer report in its output fails the test.
  TSimRun Run(std::vector<std::string> args) {
    args.insert(args.begin(), DEDAVI_CLI);
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("out.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    options.Timeout = std::chrono::seconds(60);
    TChildResult r = RunChildProcess(args, options);
    EXPECT_EQ(r.Status, TChildStatus::Exited) << r.Error;
    TSimRun run{r.ExitCode, TBuildTestFolder::Read(options.OutputFile)};
    EXPECT_EQ(run.Output.find("Sanitizer"), std::string::npos) << run.Output;
    EXPECT_EQ(run.Output.find("runtime error"), std::string::npos) << run.Output;
    return run;
  }
  // The sim options follow the subcommand and the project path.
  TSimRun Sim(std::vector<std::string> args) {
    args.insert(args.begin(), {"sim", Raz});
    return Run(args);
  }

  TBuildTestFolder Dir;
  std::string Home, Raz, Dbg;
};

// Checks that the run's output contains the text, and prints the whole output when it does not.
#define EXPECT_HAS(run, text) EXPECT_NE((run).Output.find(text), std::string::npos) << (run).Output

TEST_F(SimCommandTest, RunsToABreakpointAndPrintsVariablesCyclesAndTime) {
  // The breakpoint is given as MAIN.C but reported as main.c, so the file name is matched without
  // regard to case.
  TSimRun r = Sim({"--break", "MAIN.C:5", "--print", "x", "f.y", "_n"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_HAS(r, "run\tbreakpoint\tmain.c:5\tPC=0x0004\n");
  EXPECT_HAS(r, "x\t5\t0x05\n");
  EXPECT_HAS(r, "f.y\t52\t0x34\n");
  // _n is two bytes wide, so its hex value has four digits.
  EXPECT_HAS(r, "_n\t0\t0x0000\n");
  EXPECT_HAS(r, "cycles\t8\n");
  // At 4 MHz one instruction cycle takes four clocks, or 1 us, so 8 cycles print as 8.00 us.
  EXPECT_HAS(r, "time\t8.00 us at 4 MHz\n");

  // Run again from the breakpoint: one more turn of the loop.
  r = Sim({"--break", "main.c:5", "--run", "--run", "--print", "x"});
  // The first --run stops at the breakpoint and the second goes once round the loop, so x goes
  // from 5 to 6 and the cycles from 8 to 11.
  EXPECT_EQ(r.Status, 0);
  EXPECT_HAS(r, "x\t6\t0x06\n");
  EXPECT_HAS(r, "cycles\t11\n");
}

TEST_F(SimCommandTest, StepsInOverAndOutInOrder) {
  TSimRun r = Sim({"--step", "--step", "--step-out", "--step-over", "--print", "y"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_HAS(r, "step\tdone\tmain.c:4\tPC=0x0003\nstep\tdone\tsub.c:10\tPC=0x0008\n"
                "step-out\tdone\tmain.c:5\tPC=0x0004\nstep-over\tdone\tmain.c:6\tPC=0x0005\n");
  EXPECT_HAS(r, "y\t52\t0x34\n");
}

TEST_F(SimCommandTest, ExitStatusTellsAddressBreakpointLimitAndFault) {
  TSimRun r = Sim({"--break-addr", "$9"});
  EXPECT_EQ(r.Status, 0);
  EXPECT_HAS(r, "run\tbreakpoint\tsub.c:10\tPC=0x0009\n");

  // Worked: the breakpoint line is reached at cycle 8 with x at 5, and 31 turns later the count is
  // 8 + 93 = 101, the first count past 100, with x at 36. Exit status 3 means the cycle limit.
  r = Sim({"--cycles", "100", "--print", "x"});
  EXPECT_EQ(r.Status, 3);
  EXPECT_HAS(r, "run\tcycle limit\t");
  // 8 cycles to the loop, then 3 a turn; the limit ends the run after the instruction reaching it.
  EXPECT_HAS(r, "x\t36\t0x24\ncycles\t101\n");

  // A two-instruction program whose goto jumps to a return with no call made; the fault gives exit
  // status 4.
  TDbgBuilder b;
  b.Function("main", 0).Line("main.c", 1, 0);
  test::Code(b, "goto 1");
  b.Line("main.c", 2, 0);
  test::Code(b, "return");
  b.SourceFile(0, "main.c");
  ASSERT_TRUE(b.Save(Dbg));
  r = Sim({});
  EXPECT_EQ(r.Status, 4);
  EXPECT_HAS(r, "run\tfault: return with an empty call stack\tmain.c:2\tPC=0x0001\n");
}

// A chip's RAM holds anything at power-up: --ram-fill starts the general-purpose registers with a
// pattern (the special-function registers keep their reset values), so that a program reading
// what it never wrote shows it. _n is never written by the program.
TEST_F(SimCommandTest, RamFillStartsGeneralPurposeRamWithAPattern) {
  // The device definition is copied into the home's Defs folder before --ram-fill is used.
  std::filesystem::copy_file(std::filesystem::path(DEDAVI_PROGRAM_DIR) / "Defs/P16F877A.tlk", Home + "Defs/P16F877A.tlk");
  TSimRun r = Sim({"--ram-fill", "0x55", "--break", "main.c:5", "--print", "_n", "x"});
  EXPECT_EQ(r.Status, 0);
  // The 0x55 pattern fills both bytes of _n, giving 0x5555, which is 21845.
  EXPECT_HAS(r, "_n\t21845\t0x5555\n");
  EXPECT_HAS(r, "x\t5\t0x05\n");
  // Without --ram-fill the same read gives zero.
  r = Sim({"--break", "main.c:5", "--print", "_n"});
  EXPECT_HAS(r, "_n\t0\t0x0000\n");
}

TEST_F(SimCommandTest, MistakesAreNamedAndNothingRuns) {
  struct TCase {
    std::vector<std::string> Args;
    int Status;
    std::string Message;
  };
  Dir.Write("pins.txt", "100 RB0 1\n200 RB9 0\n");
  const std::vector<TCase> cases = {
      {{"--print", "zz"}, 1, "unknown variable 'zz'"},
      {{"--adc", "3"}, 2, "--adc takes CHANNEL=VALUE"},
      {{"--adc", "0=1024"}, 2, "--adc takes CHANNEL=VALUE, VALUE 0 to 1023 or 0V to 5V, not '0=1024'"},
      {{"--adc", "0=5.5V"}, 2, "--adc takes CHANNEL=VALUE"},
      {{"--adc", "32=1"}, 2, "--adc takes CHANNEL=VALUE"},
      {{"--adc"}, 2, "--adc needs a value"},
      {{"--stimulus", Dir.Path("none.txt")}, 1, "cannot read the stimulus file"},
      {{"--stimulus", Dir.Path("pins.txt")}, 1, "pins.txt:2: \"RB9\" is not a pin"},
      {{"--break-addr", "nine"}, 1, "--break-addr takes an address"},
      {{"--break-addr", "0x400"}, 1, "address 0x400 is outside the program (0x0000..0x000A)"},
      {{"--break", "main.c:40"}, 1, "main.c:40 carries no code"},
      {{"--break", "other.c:5"}, 1, "'other.c' is not a source file of the program (its files: main.c, sub.c)"},
      {{"--break", "main.c"}, 1, "--break takes FILE:LINE"},
      {{"--cycles", "lots"}, 2, "--cycles takes a positive number"},
      {{"--print"}, 2, "--print needs at least one variable name"},
      {{"--bogus"}, 2, "unknown option '--bogus' for sim"},
      {{"--ram-fill", "256"}, 2, "--ram-fill takes a byte, 0 to 255"},
      {{"--ram-fill", "-1"}, 2, "--ram-fill takes a byte, 0 to 255"},
      {{"--ram-fill"}, 2, "--ram-fill needs a value"},
  };
  // For every case, no cycles line appears in the output, which shows the program never ran.
  for (const TCase& c : cases) {
    TSimRun r = Sim(c.Args);
    EXPECT_EQ(r.Status, c.Status) << testing::PrintToString(c.Args);
    EXPECT_HAS(r, c.Message);
    EXPECT_EQ(r.Output.find("cycles\t"), std::string::npos) << r.Output;
  }
  TSimRun noPath = Run({"sim"});
  EXPECT_EQ(noPath.Status, 2);
  EXPECT_HAS(noPath, "sim needs a project file");

  // A debug file made for another device than the project's is refused with status 1.
  TDbgBuilder otherDevice = test::CounterProgram("P16F628A");
  ASSERT_TRUE(otherDevice.Save(Dbg));
  TSimRun changed = Sim({});
  EXPECT_EQ(changed.Status, 1);
  EXPECT_HAS(changed, "MCU has been changed.");

  // Replaces the debug file with a few bytes that cannot be read as debug information.
  Dir.Write("proj/Counter.dbg", "TVX\x05\x00");
  TSimRun corrupt = Sim({});
  EXPECT_EQ(corrupt.Status, 1);
  EXPECT_HAS(corrupt, "Could not read the debug information");

  std::filesystem::remove(Dbg);
  TSimRun missing = Sim({});
  EXPECT_EQ(missing.Status, 1);
  EXPECT_HAS(missing, "build the project first");

  TSimRun help = Run({"--help"});
  EXPECT_HAS(help, "sim PATH.raz");
  // The help text lists the exit statuses that the tests above check.
  EXPECT_HAS(help, "3 cycle limit reached, 4 fault");
}

}  // namespace
}  // namespace dedavi
