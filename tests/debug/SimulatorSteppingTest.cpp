#include "debug/SimulatorStepping.h"

#include <gtest/gtest.h>

#include <memory>

#include "Pic16TestProgram.h"
#include "debug/Pic16Simulator.h"

namespace dedavi {
namespace {

using test::TSourceLine;

// main.c: lines 10..13 call a routine at lines 20..22; address 5 loops on itself.
const std::vector<TSourceLine> kProgram = {
    {"movlw 1", 10},     // 0
    {"movwf 0x20", 10},  // 1
    {"call 6", 11},      // 2
    {"movwf 0x21", 11},  // 3
    {"nop", 12},         // 4
    {"goto 5", 13},      // 5
    {"movlw 7", 20},     // 6
    {"addlw 1", 21},     // 7
    {"return", 22},      // 8
};

std::unique_ptr<TPic16Simulator> Load(const std::vector<TSourceLine>& program) {
  auto sim = std::make_unique<TPic16Simulator>(test::Pic16F877ALayout());
  sim->Records = test::AssembleSource(program, program.size());
  sim->FileNames = {"crt.c", "main.c"};
  sim->ProgramLoaded();
  sim->Start();  // executes address 0
  sim->PC = 0;
  sim->Cycles = 0;
  sim->CurrentRecord = &sim->Records[0];
  sim->CurrentLine = 10;
  sim->Running = true;
  return sim;
}

// Runs an operation to its end the way the main window does, counting the calls.
int Finish(const std::function<int()>& operation, int maxCalls = 50) {
  int calls = 1;
  while (operation() == 1 && calls < maxCalls) ++calls;
  return calls;
}

TEST(SimulatorStepping, StepIntoStopsOnTheNextLineOrInsideACall) {
  auto sim = Load(kProgram);
  EXPECT_EQ(sim->StepInto(), 0);
  EXPECT_EQ(sim->PC, 2u);
  EXPECT_EQ(sim->CurrentLine, 11);
  EXPECT_EQ(sim->CurrentFile, "main.c");
  EXPECT_EQ(sim->StepInto(), 0);
  EXPECT_EQ(sim->PC, 6u);
  EXPECT_EQ(sim->CurrentLine, 20);
}

TEST(SimulatorStepping, StepOverRunsTheCalledRoutine) {
  auto sim = Load(kProgram);
  sim->StepInto();
  EXPECT_EQ(sim->StepOver(), 0);
  EXPECT_EQ(sim->PC, 4u);
  EXPECT_EQ(sim->W(), 8);
  EXPECT_TRUE(sim->StepFresh);
}

TEST(SimulatorStepping, StepOutReturnsToTheCaller) {
  auto sim = Load(kProgram);
  sim->StepInto();
  sim->StepInto();  // inside the routine
  EXPECT_EQ(sim->StepOut(), 0);
  EXPECT_EQ(sim->PC, 3u);
  EXPECT_TRUE(sim->CallStack.empty());
}

TEST(SimulatorStepping, RunStopsAtASourceBreakpointButNotWhereItResumed) {
  auto sim = Load(kProgram);
  TBreakpointList breakpoints;
  sim->SetBreakpointView(&breakpoints);
  breakpoints.Rows.push_back({"MAIN.C", "12", 12});
  EXPECT_EQ(Finish([&] { return sim->RunPause(); }), 1);
  EXPECT_EQ(sim->PC, 4u);
  // Running on from the breakpoint leaves line 12 for the endless loop of line 13.
  EXPECT_EQ(sim->RunPause(), 1);
  EXPECT_EQ(sim->PC, 5u);
  EXPECT_EQ(sim->Cycles, 9u + 1 + 2 * 400);  // up to line 12, then the NOP and 400 GOTOs
  sim->Halt();
  EXPECT_EQ(sim->RunPause(), 0);
}

TEST(SimulatorStepping, AddressBreakpointSwitchesToTheDisassembly) {
  auto sim = Load(kProgram);
  TBreakpointList breakpoints;
  sim->SetBreakpointView(&breakpoints);
  breakpoints.Rows.push_back({"prog.asm", "9", -7});
  EXPECT_EQ(Finish([&] { return sim->RunPause(); }), 1);
  EXPECT_EQ(sim->PC, 7u);
  EXPECT_TRUE(sim->AsmView);
  // A source breakpoint switches back.
  breakpoints.Rows = {{"main.c", "22", 22}};
  EXPECT_EQ(sim->RunPause(), 0);
  EXPECT_EQ(sim->PC, 8u);
  EXPECT_FALSE(sim->AsmView);
}

TEST(SimulatorStepping, RunToCursorFindsTheFileWithoutItsFolder) {
  auto sim = Load(kProgram);
  EXPECT_EQ(sim->RunToCursor("/home/user/proj/MAIN.C", 21), 0);
  EXPECT_EQ(sim->PC, 7u);
  sim->AsmView = true;  // in the listing the target is a program address
  EXPECT_EQ(sim->RunToCursor("", 3), 0);
  EXPECT_EQ(sim->PC, 3u);
}

// A routine of about 2000 instructions: the step over it is cut into chunks and still stops on
// the line after the call, not in the middle of the calling line.
TEST(SimulatorStepping, StepOverLongRoutineAcrossChunks) {
  std::vector<TSourceLine> program = {
      {"call 3", 11},      // 0
      {"movwf 0x21", 11},  // 1
      {"nop", 12},         // 2
  };
  for (int loop = 0; loop < 4; ++loop) {
    int at = static_cast<int>(program.size());
    program.push_back({"incfsz 0x22,F", 30 + loop});
    program.push_back({"goto " + std::to_string(at), 30 + loop});
  }
  program.push_back({"return", 40});
  auto sim = Load(program);
  sim->CurrentLine = 11;
  EXPECT_EQ(Finish([&] { return sim->StepOver(); }), 2);
  EXPECT_EQ(sim->PC, 2u);
  EXPECT_EQ(sim->CurrentLine, 12);
}

TEST(SimulatorStepping, StepIntoReturnsAfterItsChunkOnAnEndlessLine) {
  auto sim = Load({{"goto 0", 5}});
  EXPECT_EQ(sim->StepInto(), 1);
  EXPECT_EQ(sim->Cycles, 2u * 801);
  sim->Halt();
  EXPECT_EQ(sim->StepInto(), 0);
}

}  // namespace
}  // namespace dedavi

namespace dedavi {
namespace {

// A run that nobody observes instruction by instruction takes a quicker path, and so does a run
// with breakpoints set between the places they may stop; either must end in the same state as
// the run a trace watches, including at faults and at the end of the program.
// Programs whose runs end in every way a run can: the cycle limit, a fault, a data word, the end.
const std::vector<std::vector<TSourceLine>> kEndings = {
    {{"movlw 3", 1}, {"movwf 0x20", 1}, {"call 5", 2}, {"incf 0x21,F", 3}, {"goto 3", 4},
     {"movlw 0", 5}, {"movwf 0x0A", 5}, {"movf 0x20,W", 6}, {"addwf 0x02,F", 6},
     {"retlw 1", 7}, {"retlw 2", 7}, {"retlw 3", 7}, {"retlw 4", 7}},  // computed jump, endless
    {{"movlw 9", 1}, {"return", 2}},                                    // empty call stack
    {{"nop", 1}, {"data 0x3FFF", 2}},                                   // a data word
    {{"incf 0x20,F", 1}, {"nop", 2}},                                   // runs off the end
    {{"goto 0", 1}},                                                    // a line of its own
};

// Runs both until a stop, a fault or the cycle limit, `traced` instruction by instruction, and
// compares what the debugger shows.
void ExpectRunsEndAlike(TPic16Simulator& quick, TPic16Simulator& traced) {
  int traces = 0;
  traced.OnTrace = [&](const std::string&) { ++traces; };
  for (TPic16Simulator* sim : {&quick, &traced}) {
    sim->CycleLimit = 3000;
    sim->ResumeLine = -1;
    sim->StepFresh = false;
    while (sim->RunPause() == 1 && sim->LastFault == TDebugFault::None) {
    }
  }
  EXPECT_GT(traces, 0);
  EXPECT_EQ(quick.PC, traced.PC);
  EXPECT_EQ(quick.Cycles, traced.Cycles);
  EXPECT_EQ(quick.LastCycles, traced.LastCycles);
  EXPECT_EQ(quick.LastFault, traced.LastFault);
  EXPECT_EQ(quick.AsmView, traced.AsmView);
  EXPECT_EQ(quick.CurrentLine, traced.CurrentLine);
  EXPECT_EQ(quick.CurrentFile, traced.CurrentFile);
  auto index = [](const TPic16Simulator& sim, const TCodeRecord* r) { return r ? r - sim.Records.data() : -1; };
  EXPECT_EQ(index(quick, quick.CurrentRecord), index(traced, traced.CurrentRecord));
  EXPECT_EQ(index(quick, quick.NextRecord), index(traced, traced.NextRecord));
  EXPECT_EQ(quick.Ram, traced.Ram);
  EXPECT_EQ(quick.Changed, traced.Changed);
  EXPECT_EQ(quick.CallStack, traced.CallStack);
}

TEST(SimulatorStepping, UnobservedRunEndsLikeAnObservedOne) {
  for (size_t p = 0; p < kEndings.size(); ++p) {
    SCOPED_TRACE("program " + std::to_string(p));
    auto quick = Load(kEndings[p]);
    auto traced = Load(kEndings[p]);
    ExpectRunsEndAlike(*quick, *traced);
  }
}

// The programs' lines are in main.c. Rows for another file's lines of the same numbers, or for
// lines and addresses never reached, must not stop the run; the others stop it where a traced
// run stops.
TEST(SimulatorStepping, RunWithBreakpointsEndsLikeATracedOne) {
  const std::vector<std::vector<TBreakpointRow>> rowSets = {
      {{"crt.c", "3", 3}, {"crt.c", "6", 6}},  // same numbers, other file
      {{"main.c", "99", 99}, {"prog.asm", "", -40}},
      {{"main.c", "3", 3}},
      {{"MAIN.C", "7", 7}, {"crt.c", "1", 1}},
      {{"prog.asm", "", -1}},
      {{"prog.asm", "", -4}, {"crt.c", "2", 2}},
  };
  for (size_t p = 0; p < kEndings.size(); ++p)
    for (size_t r = 0; r < rowSets.size(); ++r) {
      SCOPED_TRACE("program " + std::to_string(p) + ", rows " + std::to_string(r));
      auto quick = Load(kEndings[p]);
      auto traced = Load(kEndings[p]);
      TBreakpointList quickRows, tracedRows;
      quickRows.Rows = tracedRows.Rows = rowSets[r];
      quick->SetBreakpointView(&quickRows);
      traced->SetBreakpointView(&tracedRows);
      ExpectRunsEndAlike(*quick, *traced);
    }
}

}  // namespace
}  // namespace dedavi
