// The in-circuit debuggers on the link with a fake driver: start, the tables each step and run
// fills, the halt that brings PC and RAM back, writes that wait for the next run, and the
// memory views.

#include <gtest/gtest.h>

#include "icd/IcdDebuggerFactory.h"
#include "icd/IcdLinkFixture.h"
#include "icd/Pic16ICDDebugger.h"
#include "icd/Pic18ICDDebugger.h"

namespace dedavi {
namespace {

constexpr int kOp = 1;  // any instruction that is neither GOTO nor CALL
// These values go into TCodeRecord::Opcode, and the tests below expect each family's debugger to
// treat them as GOTO and CALL.
constexpr int kGoto16 = 27, kCall16 = 25;
constexpr int kGoto18 = 49, kCall18 = 46;

// Each record is put in file 0 with Kind fixed at 210. The code word defaults to "0000".
TCodeRecord Rec(int address, int opcode, int line, std::string word = "0000") {
  TCodeRecord r;
  r.Kind = 210;
  r.Opcode = opcode;
  r.FileIndex = 0;
  r.Line = line;
  r.Address = address;
  r.CodeWord = std::move(word);
  return r;
}

// main.c: 0 startup, 1 GOTO; line 5 at 2; line 6 at 3..6 with CALLs at 4 and 6; line 7 at 7;
// line 8 is one CALL at 8; line 9 at 9.
struct Pic16Program : TIcdLinkFixture {
  Pic16Program() {
    debugger = MakeIcdDebugger("P16F877A", link);
    // d stays null unless the factory picked the PIC16 class for this device name.
    d = dynamic_cast<TPic16ICDDebugger*>(debugger.get());
    d->FileNames = {"main.c"};
    d->Records = {Rec(0, kOp, 1),    Rec(1, kGoto16, 1), Rec(2, kOp, 5),    Rec(3, kOp, 6), Rec(4, kCall16, 6),
                  Rec(5, kOp, 6),    Rec(6, kCall16, 6), Rec(7, kOp, 7),    Rec(8, kCall16, 8), Rec(9, kOp, 9)};
    d->IcdBuild = true;
    d->SetBreakpointView(&breakpoints);
    // Each halt the link reports runs SyncAfterHalt. Its return value is kept so that tests can
    // check for halts outside the program.
    link.Host.OnHalted = [this] { outOfScope = d->SyncAfterHalt(); };
  }
  void Started() {
    ASSERT_EQ(d->Start(), 0);
    link.Poll();  // the first step
    driver->HaltedAt = 2;
    driver->HaltChip();
    link.Poll();
  }
  // Halts the chip at `pc` after the request the debugger just made.
  void HaltAt(uint32_t pc) {
    // This poll delivers the pending request before the chip halts, so the halt answers that
    // request.
    link.Poll();
    driver->HaltedAt = pc;
    driver->HaltChip();
    link.Poll();
  }
  // After a halt the newest completed request is the RAM read, so in that case the run is the one
  // before it.
  const TFakeFamilyDriver::TRequest& LastRun() const { return driver->Done.back().Kind == "ram" ? driver->Done[driver->Done.size() - 2] : driver->Done.back(); }

  std::unique_ptr<TAbstractDebuger> debugger;
  TPic16ICDDebugger* d = nullptr;
  TBreakpointList breakpoints;
  bool outOfScope = false;
};

// With IcdBuild false, Start returns 2 before any device is selected.
TEST(IcdDebugger, AReleaseBuildDoesNotStart) {
  Pic16Program p;
  p.d->IcdBuild = false;
  EXPECT_EQ(p.d->Start(), 2);
  EXPECT_EQ(p.driver, nullptr);  // no device was even selected
}

// Start places PC on record 1 (the GOTO), zeroes the RAM mirror and queues a single step in run
// mode.
TEST(IcdDebugger, Pic16StartsAtTheResetGotoOnThe877AWithOneStep) {
  Pic16Program p;
  p.d->Ram[0x20] = 7;
  ASSERT_EQ(p.d->Start(), 0);
  EXPECT_EQ(p.d->PC, 1u);
  EXPECT_EQ(p.d->DeviceTitle, "PIC16F877A");
  EXPECT_EQ(p.driver->Selected, "PIC16F877A");
  EXPECT_EQ(p.driver->Starts, 1);
  EXPECT_EQ(p.d->Ram[0x20], 0);
  ASSERT_EQ(p.driver->Pending.size(), 1u);
  EXPECT_EQ(p.driver->Pending[0].Kind, "step");
  EXPECT_EQ(p.driver->Pending[0].Mode, kIcdRun);
  EXPECT_TRUE(p.d->Running);
}

TEST(IcdDebugger, StartWithoutAGotoNearTheResetVectorStartsAtZero) {
  Pic16Program p;
  p.d->Records[1].Opcode = kOp;
  ASSERT_EQ(p.d->Start(), 0);
  EXPECT_EQ(p.d->PC, 0u);
}

// A family start result of -1 turns into 1, with one error text built from the unit name and two
// lines.
TEST(IcdDebugger, AFailingFamilyStartOrAnUnknownDeviceGivesOne) {
  Pic16Program p;
  p.nextStartResult = -1;
  EXPECT_EQ(p.d->Start(), 1);
  ASSERT_EQ(p.errors.size(), 1u);
  EXPECT_EQ(p.errors[0], "TavraICD:\r\n- Error Starting Debugger\r\n- Can't open USB Driver.");

}

TEST(IcdDebugger, StepOverALineWithTwoCallsEntersBothAndStepsInMode4) {
  Pic16Program p;
  p.Started();
  p.d->Running = false;
  p.d->PC = 3;  // line 6, not on a CALL
  ASSERT_EQ(p.d->StepOver(), 0);
  const TIcdLinkTables& t = p.link.Tables();
  EXPECT_EQ(t.UsedCallReturns(), 2);
  EXPECT_EQ(t.CallReturns()[0].Address, 4u);
  EXPECT_EQ(t.CallReturns()[1].Address, 6u);
  EXPECT_EQ(t.StepRange()[0].Address, 3u);
  EXPECT_EQ(t.StepRange()[1].Address, 6u);
  ASSERT_EQ(p.driver->Pending.back().Kind, "run");
  EXPECT_EQ(p.driver->Pending.back().Mode, kIcdStep);
  EXPECT_EQ(p.driver->Pending.back().Stop, 0x1FFFu);
}

TEST(IcdDebugger, StepOverFromACallStepsOverItInMode8) {
  Pic16Program p;
  p.Started();
  p.d->Running = false;
  p.d->PC = 8;  // line 8 is one CALL
  ASSERT_EQ(p.d->StepOver(), 0);
  EXPECT_EQ(p.link.Tables().UsedCallReturns(), 1);
  EXPECT_EQ(p.driver->Pending.back().Mode, kIcdStepOverCall);
  EXPECT_EQ(p.driver->Pending.back().Stop, 9u);  // the CALL's return address
}

TEST(IcdDebugger, StepIntoStepsWithinTheLinesRangeOrOneAddressInTheListing) {
  Pic16Program p;
  p.Started();
  p.d->Running = false;
  p.d->PC = 5;
  p.d->StepInto();
  EXPECT_EQ(p.link.Tables().StepRange()[0].Address, 3u);
  EXPECT_EQ(p.link.Tables().StepRange()[1].Address, 6u);
  EXPECT_EQ(p.link.Tables().UsedCallReturns(), 0);
  EXPECT_EQ(p.driver->Pending.back().Mode, kIcdStepRange);

  p.d->Running = false;
  p.d->AsmView = true;
  p.d->StepInto();
  EXPECT_EQ(p.link.Tables().StepRange()[0].Address, 5u);
}

TEST(IcdDebugger, RunTakesTheFirstSixteenListedBreakpoints) {
  Pic16Program p;
  p.Started();
  p.breakpoints.AddRow({"MAIN.C", "7", 7});   // file names compare without case
  p.breakpoints.AddRow({"listing", "40", -9});
  p.breakpoints.AddRow({"other.c", "7", 7});  // no such file: nothing
  for (int i = 0; i < 14; ++i) p.breakpoints.AddRow({"listing", "1", -(100 + i)});
  p.breakpoints.AddRow({"listing", "1", -200});  // the 18th row is past the table
  p.d->ResumeLine = 6;
  ASSERT_EQ(p.d->RunPause(), 0);
  const TIcdLinkTables& t = p.link.Tables();
  EXPECT_EQ(t.EnabledBreakpoints(), 15);
  EXPECT_EQ(t.Breakpoints()[0].Address, 7u);
  EXPECT_EQ(t.Breakpoints()[1].Address, 9u);
  EXPECT_EQ(p.d->ResumeLine, -1);
  EXPECT_EQ(p.driver->Pending.back().Mode, kIcdRun);
  EXPECT_TRUE(p.d->Running);

  // Run/Pause while running asks for a halt.
  p.d->RunPause();
  EXPECT_EQ(p.driver->Pending.back().Kind, "halt");
}

// With AdvancedBreakpoints set, the driver receives the flag along with the run. A Halt after that
// run has been polled queues a "stop" request.
TEST(IcdDebugger, TheStopCommandLeavesIcdModeAndAdvancedBreakpointsGoWithEveryRun) {
  Pic16Program p;
  p.Started();
  p.d->AdvancedBreakpoints = true;
  EXPECT_TRUE(p.d->AdvancedBreakpointsOn());
  p.d->RunPause();
  EXPECT_TRUE(p.driver->AdvancedBreakpoints);
  p.link.Poll();
  p.d->Halt();
  EXPECT_EQ(p.driver->Pending.back().Kind, "stop");
}

// The target takes slot 0, so with sixteen listed rows the total stays 16 and the last row is left
// out.
TEST(IcdDebugger, RunToCursorPutsTheTargetBeforeTheListsBreakpoints) {
  Pic16Program p;
  p.Started();
  for (int i = 0; i < 16; ++i) p.breakpoints.AddRow({"listing", "1", -(100 + i)});
  p.d->RunToCursor("main.c", 8);
  const TIcdLinkTables& t = p.link.Tables();
  EXPECT_EQ(t.EnabledBreakpoints(), 16);
  EXPECT_EQ(t.Breakpoints()[0].Address, 8u);
}

// A halt at 7 updates PC and the line, and reads RAM 0..511. Changed is set only where the value
// differs from the mirror: 0x21 went from 0 to 0x5A, while 0x22 did not change.
TEST(IcdDebugger, AHaltBringsPcAndChangedRamBack) {
  Pic16Program p;
  p.Started();
  EXPECT_EQ(p.d->CurrentLine, 5);
  p.driver->ChipRam[0x21] = 0x5A;
  p.driver->ChipRam[0x1A0] = 3;
  p.d->RunPause();
  p.HaltAt(7);
  EXPECT_FALSE(p.outOfScope);
  EXPECT_FALSE(p.d->Running);
  EXPECT_EQ(p.d->PC, 7u);
  EXPECT_EQ(p.d->CurrentLine, 7);
  EXPECT_EQ(p.d->CurrentFile, "main.c");
  EXPECT_EQ(p.d->GetRam(0x21), 0x5A);
  EXPECT_EQ(p.d->GetRam(0x1A0), 3);
  EXPECT_TRUE(p.d->Changed[0x21]);
  EXPECT_FALSE(p.d->Changed[0x22]);
  const auto& read = p.driver->Done.back();
  EXPECT_EQ(read.Kind, "ram");
  EXPECT_EQ(read.First, 0u);
  EXPECT_EQ(read.Last, 511u);
}

// No record sits at 0x700, so SyncAfterHalt returns true.
TEST(IcdDebugger, AHaltOutsideTheProgramIsReported) {
  Pic16Program p;
  p.Started();
  p.d->RunPause();
  p.HaltAt(0x700);
  EXPECT_TRUE(p.outOfScope);
}

// SetRam updates the mirror at once, but the chip only with the next run. DirtyRam carries only
// 0x30, because the write to 2 was refused.
TEST(IcdDebugger, AWriteWhileHaltedReachesTheChipWithTheNextRun) {
  Pic16Program p;
  p.Started();
  p.d->SetRam(0x30, 0x99);
  p.d->SetRam(2, 0x44);  // PCL would move the chip
  EXPECT_EQ(p.d->GetRam(0x30), 0x99);
  EXPECT_EQ(p.d->GetRam(2), 0);
  EXPECT_EQ(p.driver->ChipRam[0x30], 0);
  p.d->RunPause();
  p.link.Poll();
  EXPECT_EQ(p.driver->ChipRam[0x30], 0x99);
  EXPECT_EQ(p.driver->Done.back().DirtyRam, (std::set<uint32_t>{0x30}));
}

// A run result of -1 triggers OnRunFailed, which clears Running, and an error text is raised.
TEST(IcdDebugger, ARefusedRunLeavesTheDebuggerHalted) {
  Pic16Program p;
  p.Started();
  p.link.Host.OnRunFailed = [&] { p.d->Running = false; };
  p.driver->Results["run"] = -1;
  p.d->RunPause();
  p.link.Poll();
  EXPECT_FALSE(p.d->Running);
  EXPECT_EQ(p.errors.back(), "TavraICD:\r\n- Error Running Debugger\r\n- ICD disabled.");
}

// WriteEeprom sends only the byte changed in the view (index 3). CodeView is sized to the
// database's program size.
TEST(IcdDebugger, EepromAndCodeViewsAreFilledFromTheMirrors) {
  Pic16Program p;
  p.Started();
  p.d->ReadEeprom();
  EXPECT_EQ(p.driver->Done.back().Kind, "eeprom");
  EXPECT_EQ(p.d->EepromView.size(), 256u);
  p.d->EepromView[3] = 0x12;
  p.d->WriteEeprom();
  EXPECT_EQ(p.driver->EepromWrites, (std::set<uint32_t>{3}));

  p.d->ReadCode();
  EXPECT_EQ(p.driver->Done.back().Kind, "code");
  EXPECT_EQ(p.d->CodeView.size(), p.database.ProgramSize());
  EXPECT_EQ(p.d->CodeView[10], 31);
}

// PIC18: a GOTO at 0 to 0x0040 (word 0x20), variables at 0x10..0x11, 0x12, 0x30 and an SFR.
struct Pic18Program : TIcdLinkFixture {
  Pic18Program() {
    debugger = MakeIcdDebugger("P18F452", link);
    d = dynamic_cast<TPic18ICDDebugger*>(debugger.get());
    d->FileNames = {"main.c"};
    TCodeRecord second;
    second.Address = 2;
    second.CodeWord = "F000";
    // Record 1 holds the second word (F000) of the GOTO at 0. Together with EF20 it makes the
    // target 0x40 that Start uses.
    d->Records = {Rec(0, kGoto18, 1, "EF20"), second, Rec(4, kOp, 3), Rec(6, kCall18, 3)};
    d->IcdBuild = true;
    // Each variable is given a name, a key, an address and a byte size.
    for (auto [name, address, size] : {std::tuple{"a", 0x10, 2}, {"b", 0x12, 1}, {"c", 0x30, 4}, {"p", 0xF81, 1}}) {
      auto w = std::make_unique<TWatchClass>();
      w->Name = w->Key = name;
      w->Address = address;
      w->Size = size;
      d->Variables[name] = std::move(w);
    }
  }
  std::unique_ptr<TAbstractDebuger> debugger;
  TPic18ICDDebugger* d = nullptr;
};

// Start puts PC at the GOTO target 0x40 with one breakpoint there, queues a step and disallows
// switching views.
TEST(IcdDebugger, Pic18StartsWithABreakpointAtTheGotoTarget) {
  Pic18Program p;
  ASSERT_EQ(p.d->Start(), 0);
  EXPECT_EQ(p.d->DeviceTitle, "PIC18F452");
  EXPECT_EQ(p.link.Family(), kIcdFamilyPic18F);
  EXPECT_EQ(p.d->PC, 0x40u);
  EXPECT_EQ(p.link.Tables().EnabledBreakpoints(), 1);
  EXPECT_EQ(p.link.Tables().Breakpoints()[0].Address, 0x40u);
  EXPECT_EQ(p.driver->Pending.back().Kind, "step");
  EXPECT_FALSE(p.d->ViewSwitchAllowed);
  using R = std::pair<uint32_t, uint32_t>;
  // a (0x10..0x11) and b (0x12) touch, so they merge into 0x10..0x12. c gives 0x30..0x33, and p at
  // 0xF81 is left out.
  EXPECT_EQ(p.d->VarRanges, (std::vector<R>{{0x10, 0x12}, {0x30, 0x33}}));
}

TEST(IcdDebugger, Pic18WithADeviceTheDatabaseLacksGivesOne) {
  Pic18Program p;
  p.d->DeviceTitle = "PIC18F9999";
  EXPECT_EQ(p.d->Start(), 1);
  EXPECT_EQ(p.driver, nullptr);
}

// A halt at 6 selects record 3. RAM is read once per variable range, and only the first of these
// reads includes the SFRs.
TEST(IcdDebugger, Pic18HaltReadsEachRangeTheFirstWithTheSfrs) {
  Pic18Program p;
  p.link.Host.OnHalted = [&] { p.d->SyncAfterHalt(); };
  ASSERT_EQ(p.d->Start(), 0);
  p.link.Poll();
  p.driver->HaltedAt = 6;
  p.driver->HaltChip();
  p.link.Poll();
  EXPECT_EQ(p.d->PC, 6u);
  EXPECT_EQ(p.d->CurrentRecord, &p.d->Records[3]);
  std::vector<std::tuple<uint32_t, uint32_t, bool>> reads;
  for (const auto& r : p.driver->Done)
    if (r.Kind == "ram") reads.emplace_back(r.First, r.Last, r.WithSfr);
  EXPECT_EQ(reads, (std::vector<std::tuple<uint32_t, uint32_t, bool>>{{0x10, 0x12, true}, {0x30, 0x33, false}}));
}

TEST(IcdDebugger, Pic18StepOverACallStopsFourBytesOnAndStepOutFollowsTheDriver) {
  Pic18Program p;
  ASSERT_EQ(p.d->Start(), 0);
  p.d->Running = false;
  p.d->PC = 6;
  p.d->StepOver();
  EXPECT_EQ(p.link.Tables().StepRange()[0].Address, 4u);
  EXPECT_EQ(p.link.Tables().StepRange()[1].Address, 6u);
  EXPECT_EQ(p.driver->Pending.back().Mode, kIcdStepOverCall);
  EXPECT_EQ(p.driver->Pending.back().Stop, 10u);

  p.d->Running = false;
  EXPECT_FALSE(p.d->CanStepOut());
  p.driver->StepOutAvailable = true;
  EXPECT_TRUE(p.d->CanStepOut());
  p.d->StepOut();
  EXPECT_EQ(p.driver->Pending.back().Mode, kIcdStepOut);
  EXPECT_EQ(p.link.Mode(), kIcdStep);
}

}  // namespace
}  // namespace dedavi
