// The running loop and the simulator's start and stop without windows: the start checks and the
// rebuild questions, stepping over a call and out of a routine, breakpoints with the resume
// rule, pausing between chunks, the cycle limit, and the refresh that always follows.

#include "debug/RunController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

#include "DbgProgram.h"
#include "debug/Pic16Simulator.h"
#include "debug/Pic18Simulator.h"
#include "link/ListExporter.h"
#include "project/BuildTestFolder.h"
#include "project/ProjectInfo.h"
#include "project/UserPrompt.h"

namespace dedavi {
namespace {

using test::TBuildTestFolder;

class TAnswerPrompt : public TDefaultAnswerPrompt {
 public:
  explicit TAnswerPrompt(TPromptAnswer answer) : Answer(answer) {}
  TPromptAnswer Ask(const std::string& text, TPromptButtons, TPromptAnswer, const std::string& = "") override {
    Shown.push_back(text);
    return Answer;
  }
  TPromptAnswer Answer;
};

class RunControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Project.DeviceName = "P16F877A";
    Project.DeviceClock = 4;
    Project.AppDir = Dir.Folder("home");
    Project.SetProjectFileName(Dir.Path("proj/Counter.raz"));
    ASSERT_TRUE(test::CounterProgram().Save(Project.DbgFileName));
    Controller.Breakpoints = &Breakpoints;
    Controller.OnRefresh = [this] { ++Refreshes; };
  }
  TAbstractDebuger& D() { return *Controller.Debugger(); }
  unsigned Ram(unsigned a) { return static_cast<unsigned>(D().GetRam(a)); }

  TBuildTestFolder Dir;
  TProjectInfo Project;
  TAnswerPrompt Prompt{TPromptAnswer::No};
  TBreakpointList Breakpoints;
  TRunController Controller{Project, Prompt};
  int Refreshes = 0;
};

TEST_F(RunControllerTest, StartRefusesWithoutClockOrDebugInformation) {
  Project.DeviceClock = 0;
  EXPECT_FALSE(Controller.StartSimulator());
  Project.DeviceClock = 4;
  Project.DbgFileName = Dir.Root + "proj/none.dbg";
  EXPECT_FALSE(Controller.StartSimulator());
  EXPECT_EQ(Prompt.Shown, (std::vector<std::string>{kClockIsZero, kDbgNotFound}));
  EXPECT_FALSE(Controller.DebugMode());
  EXPECT_FALSE(Controller.Execute(TDebugCommand::StepInto));
  // Debug information that cannot be read is named, not run.
  Dir.Write("proj/bad.dbg", "TVX\x01");
  Project.DbgFileName = Dir.Root + "proj/bad.dbg";
  EXPECT_FALSE(Controller.StartSimulator());
  EXPECT_NE(Prompt.Shown.back().find("bad.dbg"), std::string::npos);
}

TEST_F(RunControllerTest, StartRunsTheResetInstructionAndShowsTheFirstLine) {
  ASSERT_TRUE(Controller.StartSimulator());
  EXPECT_TRUE(Controller.DebugMode());
  EXPECT_EQ(Refreshes, 1);
  EXPECT_EQ(D().PC, 1u);
  EXPECT_EQ(D().Cycles, 0u);
  EXPECT_FALSE(D().Running);
  TExecutionPosition at = Controller.ExecutionPosition();
  EXPECT_EQ(at.File, Project.ProjectDir + "main.c");
  EXPECT_EQ(at.Line, 3);
  EXPECT_TRUE(Prompt.Shown.empty());
  Controller.Stop();
  EXPECT_FALSE(Controller.DebugMode());
}

// A start with RamFill gives every general-purpose register (the shared ones through each bank's
// mirror too) the pattern, as a chip's RAM holds anything at power-up; special-function
// registers keep their reset values, and each start fills again.
TEST_F(RunControllerTest, RamFillStartsGeneralPurposeRamWithAPattern) {
  std::filesystem::create_directories(Project.AppDir + "Defs");
  std::filesystem::copy_file(std::filesystem::path(DEDAVI_PROGRAM_DIR) / "Defs/P16F877A.tlk",
                             Project.AppDir + "Defs/P16F877A.tlk");
  Controller.RamFill = 0xA5;
  ASSERT_TRUE(Controller.StartSimulator());
  for (unsigned a : {0x20u, 0x6Fu, 0x70u, 0xF0u, 0xA0u, 0x110u, 0x1EFu}) EXPECT_EQ(Ram(a), 0xA5u) << a;
  for (unsigned a : {0x04u, 0x0Au, 0x0Bu, 0x85u}) EXPECT_NE(Ram(a), 0xA5u) << a;  // FSR, PCLATH, INTCON, TRISA
  D().SetRam(0x30, 1);
  Controller.RamFill.reset();
  ASSERT_TRUE(Controller.StartSimulator());
  EXPECT_EQ(Ram(0x20), 0u);
  EXPECT_EQ(Ram(0x30), 0u);
}

TEST_F(RunControllerTest, ChangedDeviceAsksToRebuildInsteadOfStarting) {
  Project.DeviceName = "P16F628A";
  EXPECT_FALSE(Controller.StartSimulator());
  EXPECT_EQ(Prompt.Shown, std::vector<std::string>{kMcuChanged});
  EXPECT_FALSE(Controller.DebugMode());

  Prompt.Answer = TPromptAnswer::Yes;
  int builds = 0;
  Controller.Rebuild = [&] {
    ++builds;
    return test::CounterProgram("P16F628A").Save(Project.DbgFileName);
  };
  EXPECT_TRUE(Controller.StartSimulator());
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(Controller.DebugMode());
}

TEST_F(RunControllerTest, StepOverACallRunsTheRoutineAndStepOutReturnsToTheCaller) {
  ASSERT_TRUE(Controller.StartSimulator());
  Controller.Execute(TDebugCommand::StepOver);
  EXPECT_EQ(D().CurrentLine, 4);
  Controller.Execute(TDebugCommand::StepOver);  // over "call 8"
  EXPECT_EQ(D().PC, 4u);
  EXPECT_EQ(D().CurrentLine, 5);
  EXPECT_EQ(Ram(0x21), 0x34u);
  EXPECT_EQ(D().Cycles, 8u);

  ASSERT_TRUE(Controller.StartSimulator());  // a new start begins from zero
  EXPECT_EQ(Ram(0x21), 0u);
  Controller.Execute(TDebugCommand::StepInto);
  Controller.Execute(TDebugCommand::StepInto);
  EXPECT_EQ(D().PC, 8u);
  EXPECT_EQ(D().CurrentFile, "sub.c");
  Controller.Execute(TDebugCommand::StepOut);
  EXPECT_EQ(D().PC, 4u);
  EXPECT_EQ(D().CurrentLine, 5);
  EXPECT_EQ(Ram(0x21), 0x34u);
}

// A run stops on a breakpoint line; run again from it, it stops only when the loop comes back.
TEST_F(RunControllerTest, RunStopsAtBreakpointsAndResumesPastTheOneItStartsFrom) {
  ASSERT_TRUE(Controller.StartSimulator());
  Breakpoints.AddRow({"main.c", "5", 5});
  Controller.Execute(TDebugCommand::RunPause);
  EXPECT_EQ(D().PC, 4u);
  EXPECT_EQ(Ram(0x20), 5u);
  EXPECT_EQ(D().Cycles, 8u);
  EXPECT_EQ(Controller.Stopwatch.ActionMark, 8u);
  Controller.Execute(TDebugCommand::RunPause);
  EXPECT_EQ(D().PC, 4u);
  EXPECT_EQ(Ram(0x20), 6u);
  EXPECT_EQ(D().Cycles, 11u);
  EXPECT_FALSE(Controller.AsmViewSetting);
}

// A listing breakpoint switches the view to the listing; the execution line then comes from the
// listing's address map.
TEST_F(RunControllerTest, ListingBreakpointSwitchesToTheDisassemblyView) {
  std::vector<std::pair<int32_t, int32_t>> map;
  for (int32_t a = 0; a <= 10; ++a) map.push_back({a, 7 + a});
  ASSERT_TRUE(WriteFileText(ChangeFileExt(Project.DbgFileName, ".dlt"), EncodeAddressMap(map)));
  ASSERT_TRUE(Controller.StartSimulator());
  Breakpoints.AddRow({"Counter.asm", "17", -9});
  Controller.Execute(TDebugCommand::RunPause);
  EXPECT_EQ(D().PC, 9u);
  EXPECT_TRUE(Controller.AsmViewSetting);
  TExecutionPosition at = Controller.ExecutionPosition();
  EXPECT_EQ(at.File, Project.AsmFileName);
  EXPECT_EQ(at.Line, 7 + 9 + 1);
}

TEST_F(RunControllerTest, EventsBetweenChunksCanPauseOrAddABreakpoint) {
  ASSERT_TRUE(Controller.StartSimulator());
  int chunks = 0;
  Controller.ProcessEvents = [&] {
    if (++chunks == 3) Controller.Execute(TDebugCommand::RunPause);  // "Run/Pause" while busy
  };
  Controller.Execute(TDebugCommand::RunPause);
  EXPECT_EQ(chunks, 3);
  EXPECT_GT(D().Cycles, 3u * 400);
  EXPECT_LT(D().Cycles, 4u * 400 * 2);

  chunks = 0;
  Controller.ProcessEvents = [&] {
    if (++chunks == 1) Breakpoints.AddRow({"MAIN.C", "6", 6});
  };
  Controller.Execute(TDebugCommand::RunPause);
  EXPECT_EQ(chunks, 1);
  EXPECT_EQ(D().PC, 5u);
}

TEST_F(RunControllerTest, RefreshFollowsEveryActionEvenAnException) {
  ASSERT_TRUE(Controller.StartSimulator());
  const int before = Refreshes;
  Controller.RunLoop([&]() -> int {
    EXPECT_TRUE(D().Running);
    EXPECT_TRUE(Controller.Busy());
    throw std::runtime_error("fault in a step");
  });
  EXPECT_EQ(Refreshes, before + 1);
  EXPECT_FALSE(D().Running);
  EXPECT_FALSE(Controller.Busy());
}

TEST_F(RunControllerTest, ChangedSourcesAskBeforeAStep) {
  ASSERT_TRUE(Controller.StartSimulator());
  Controller.SourcesChanged = true;
  EXPECT_TRUE(Controller.Execute(TDebugCommand::StepInto));  // answered No: the step runs
  EXPECT_EQ(Prompt.Shown, std::vector<std::string>{kSourceChanged});
  EXPECT_FALSE(Controller.SourcesChanged);
  EXPECT_EQ(D().CurrentLine, 4);

  Prompt.Answer = TPromptAnswer::Yes;
  Controller.SourcesChanged = true;
  int builds = 0;
  Controller.Rebuild = [&] {
    ++builds;
    Controller.SourcesChanged = false;
    return true;
  };
  EXPECT_FALSE(Controller.Execute(TDebugCommand::StepInto));  // dropped; the debugger restarts
  EXPECT_EQ(builds, 1);
  EXPECT_TRUE(Controller.DebugMode());
  EXPECT_EQ(D().CurrentLine, 3);
}

TEST_F(RunControllerTest, CycleLimitEndsARunAndFaultsAreReported) {
  ASSERT_TRUE(Controller.StartSimulator());
  D().CycleLimit = 50;
  Controller.Execute(TDebugCommand::RunPause);
  EXPECT_GE(D().Cycles, 50u);
  EXPECT_LT(D().Cycles, 53u);
  EXPECT_EQ(D().LastFault, TDebugFault::None);

  TDbgBuilder b;
  b.Function("main", 0).Line("main.c", 1, 0);
  test::Code(b, "goto 1");
  b.Line("main.c", 2, 0);
  test::Code(b, "return");
  b.SourceFile(0, "main.c");
  ASSERT_TRUE(b.Save(Project.DbgFileName));
  ASSERT_TRUE(Controller.StartSimulator());
  Controller.ProcessEvents = [&] { Controller.Pause(); };
  Controller.Execute(TDebugCommand::StepInto);
  EXPECT_EQ(D().LastFault, TDebugFault::EmptyStack);
  EXPECT_EQ(D().PC, 1u);
}

}  // namespace
}  // namespace dedavi

namespace dedavi {
namespace {

// A PIC18 project runs in the PIC18 simulator through the same controller: byte addresses, the
// second word of CALL and GOTO, stepping over a call, and a breakpoint line in a loop.
TEST_F(RunControllerTest, APic18ProjectStepsAndRunsInThePic18Simulator) {
  Project.DeviceName = "P18F452";
  ASSERT_TRUE(test::CounterProgram18().Save(Project.DbgFileName));
  ASSERT_TRUE(Controller.StartSimulator()) << (Prompt.Shown.empty() ? "" : Prompt.Shown.back());
  ASSERT_NE(dynamic_cast<TPic18Simulator*>(Controller.Debugger()), nullptr);
  EXPECT_EQ(D().PC, 4u);
  EXPECT_EQ(D().CurrentLine, 3);
  Controller.Execute(TDebugCommand::StepOver);
  EXPECT_EQ(D().CurrentLine, 4);
  EXPECT_EQ(D().PC, 8u);
  Controller.Execute(TDebugCommand::StepOver);  // over "call 0x10"
  EXPECT_EQ(D().PC, 0x0Cu);
  EXPECT_EQ(D().CurrentLine, 5);
  EXPECT_EQ(Ram(0x21), 0x34u);
  EXPECT_EQ(D().Cycles, 8u);  // movlw, movwf, call (2), movlw, movwf, return (2)

  Breakpoints.AddRow({"main.c", "6", 6});
  Controller.Execute(TDebugCommand::RunPause);
  EXPECT_EQ(D().PC, 0x0Eu);
  Controller.Execute(TDebugCommand::RunPause);  // round the loop once more
  EXPECT_EQ(D().PC, 0x0Eu);
  EXPECT_EQ(Ram(0x20), 7u);
  EXPECT_EQ(D().LastFault, TDebugFault::None);
}

}  // namespace
}  // namespace dedavi
