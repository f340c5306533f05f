// In-circuit debugging end to end: a program built with "build --icd" on the emulated unit,
// through the real link, family driver and USB transport. The stops are compared with the
// simulator at the same program addresses; failures switched on in the unit show their texts.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "cli/CliPrompt.h"
#include "debug/RunController.h"
#include "icd/EmulatedIcdProbe.h"
#include "icd/Form_Dbg.h"
#include "icd/IcdDebugger.h"
#include "icd/IcdDebuggerFactory.h"
#include "icd/IcdSession.h"
#include "icd/UsbTransport.h"
#include "project/BuildTestFolder.h"
#include "project/ChildProcess.h"
#include "project/ProjectFile.h"
#include "project/ProjectInfo.h"
#include "project/UserPrompt.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;
using test::TBuildTestFolder;

// The trailing slash lets every use append a relative path directly, as in kProgramDir + "Defs".
const std::string kProgramDir = std::string(DEDAVI_PROGRAM_DIR) + "/";

// Runs DEDAVI_CLI with args as a child process. DEDAVI_HOME points at the program folder and
// DEDAVI_USER_DIR at dir's "user" folder. Every call writes the same out.txt, so output holds only
// the latest run. The result is the child's exit code, or -1 for any status other than Exited,
// which no test accepts as success.
int Cli(const std::vector<std::string>& args, const TBuildTestFolder& dir, std::string* output = nullptr) {
  std::vector<std::string> argv{DEDAVI_CLI};
  argv.insert(argv.end(), args.begin(), args.end());
  TChildProcessOptions options;
  options.OutputFile = dir.Path("out.txt");
  options.ExtraEnvironment = {"DEDAVI_HOME=" + kProgramDir, "DEDAVI_USER_DIR=" + dir.Folder("user")};
  options.Timeout = std::chrono::seconds(120);
  const TChildResult r = RunChildProcess(argv, options);
  // The output is read whatever the result, so callers can stream it into their failure messages.
  if (output) *output = TBuildTestFolder::Read(options.OutputFile);
  return r.Status == TChildStatus::Exited ? r.ExitCode : -1;
}

// The fixture program built once for in-circuit debugging and once as a release build, and for
// in-circuit debugging on a PIC18.
struct TBuiltCalls {
  // Copies the same source into three folders and gives each its own copy of the project file.
  // Only the icd18 copy has its device changed.
  TBuiltCalls() {
    for (const char* kind : {"icd", "release", "icd18"}) {
      const std::string folder = dir.Folder(kind);
      fs::copy_file(std::string(DEDAVI_TEST_DATA) + "/calls/Calls.c", folder + "Calls.c");
      std::string raz = TBuildTestFolder::Read(std::string(DEDAVI_TEST_DATA) + "/calls/Calls.raz");
      // "P16F877A" is 8 characters, so the device name is swapped whole. If the name is absent,
      // find gives npos and std::string::replace throws std::out_of_range.
      if (std::string(kind) == "icd18") raz.replace(raz.find("P16F877A"), 8, "P18F452");
      dir.Write(std::string(kind) + "/Calls.raz", raz);
    }
    // IcdOk needs both in-circuit builds. The && stops at the first failure, so a false IcdOk may
    // mean the PIC18 build never ran.
    IcdOk = Cli({"build", Icd(), "--icd"}, dir) == 0 && Cli({"build", Icd18(), "--icd"}, dir) == 0;
    ReleaseOk = Cli({"build", Release()}, dir) == 0;
  }
  std::string Icd() const { return dir.Root + "icd/Calls.raz"; }
  std::string Icd18() const { return dir.Root + "icd18/Calls.raz"; }
  std::string Release() const { return dir.Root + "release/Calls.raz"; }
  // The folder every build writes into; the rigs read the projects from it while the static
  // instance lives.
  TBuildTestFolder dir;
  bool IcdOk = false, ReleaseOk = false;
};

// A function-local static: the three builds run once, on the first call, and every later test
// reuses the result and its flags. C++ makes that first initialization thread-safe.
const TBuiltCalls& Built() {
  static TBuiltCalls built;
  return built;
}

// Everything the IDE would hold for one in-circuit session, on the emulated unit.
struct TIcdRig {
  // Builds the same chain the IDE would: project, emulated probe loaded with the built hex, USB
  // transport over the probe, device database, link with the real family-driver factory, then the
  // session. setup runs on the probe before the transport enumerates it, so faults it switches on
  // are in place at the first exchange. If the probe cannot be made, its error text is thrown as
  // std::runtime_error.
  explicit TIcdRig(const std::string& raz, const std::function<void(TEmulatedIcdProbe&)>& setup = {}) {
    ReadProjectFile(project, raz, kProgramDir, prompt);
    std::string error;
    probe = MakeEmulatedIcdProbe(project.HexFileName, project.DeviceName, error, kProgramDir + "Defs");
    if (!probe) throw std::runtime_error(error);
    if (setup) setup(*probe);
    TIcdHost host;
    // Shown texts collect in prompt.Shown, where the tests look for expected and unexpected
    // messages.
    host.ShowError = [this](const std::string& text) { prompt.Shown.push_back(text); };
    // Each wait pumps the probe, then ticks the session's poll timer with the real clock. The null
    // check is needed because the transport gets this host before the session exists.
    host.ProcessEvents = [this](int maxWaitMs) {
      probe->ProcessEvents(maxWaitMs);
      if (session) session->Timer.Tick(NowMs());
    };
    transport = std::make_unique<TUsbTransport>(*probe, host);
    transport->Enumerate();
    // With no device listed nothing is selected, and reporting that is left to the later start.
    if (!transport->Devices().empty()) transport->SelectDevice(0);
    database.Load(kProgramDir + "Defs");
    link = std::make_unique<TForm_Dbg>(*transport, database, MakeIcdFamilyDriver);
    session = std::make_unique<TIcdSession>(*link, project, prompt);
    // The session reads the rig's own list, so tests set breakpoints by changing breakpoints.Rows
    // directly.
    session->Breakpoints = &breakpoints;
  }
  // Stops the session in the destructor body, while link, transport and probe still exist.
  ~TIcdRig() {
    if (session) session->Stop();
  }
  // Uses steady_clock, so the poll timer's intervals never jump with wall-clock changes.
  static int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
  // Succeeds only if the session started and is still in debug mode once the chip has halted.
  bool Start() {
    if (!session->Start()) return false;
    WaitForHalt();
    return session->DebugMode();
  }
  // Polls until the debugger stops running or the session leaves debug mode, waiting at most 3000
  // times 0.01 s (30 s). It returns either way, so callers check PC or state afterwards.
  void WaitForHalt() {
    for (int i = 0; i < 3000 && d().Running && session->DebugMode(); ++i) transport->WaitSeconds(0.01);
  }
  // The result tells only whether the session accepted the command; the halt is awaited but not
  // checked.
  bool Do(TDebugCommand command) {
    const bool ok = session->Execute(command);
    WaitForHalt();
    return ok;
  }
  // The cast relies on the session's debugger being a TIcdDebugger, since this rig only builds
  // in-circuit sessions.
  TIcdDebugger& d() { return *static_cast<TIcdDebugger*>(session->Debugger()); }
  // The first address of a source line, and the addresses of its CALLs.
  uint32_t LineStart(int line) {
    // Records of Kind 0 are skipped, and the first match in Records order wins. A line with no
    // record gives 0.
    for (const TCodeRecord& r : d().Records)
      if (r.Kind != 0 && r.Line == line) return uint32_t(r.Address);
    return 0;
  }
  // Uses the same filter as LineStart, keeping every record of the line whose Opcode is 25, in
  // Records order.
  std::vector<uint32_t> CallsOn(int line) {
    std::vector<uint32_t> calls;
    for (const TCodeRecord& r : d().Records)
      if (r.Kind != 0 && r.Line == line && r.Opcode == 25) calls.push_back(uint32_t(r.Address));
    return calls;
  }

  TDefaultAnswerPrompt prompt;
  TProjectInfo project;
  std::unique_ptr<TEmulatedIcdProbe> probe;
  std::unique_ptr<TUsbTransport> transport;
  TDeviceDatabase database;
  std::unique_ptr<TForm_Dbg> link;
  std::unique_ptr<TIcdSession> session;
  TBreakpointList breakpoints;
};

// The simulator on the same program, stopping at program addresses.
struct TSimRig {
  // controller is constructed with project and prompt before the body reads the file into project.
  // StartSimulator runs only after the file is read and the breakpoint list attached.
  explicit TSimRig(const std::string& raz) : controller(project, prompt) {
    ReadProjectFile(project, raz, kProgramDir, prompt);
    controller.Breakpoints = &breakpoints;
    controller.StartSimulator();
  }
  void RunTo(uint32_t address) {
    // Replaces all rows with one address breakpoint. The row names the listing and carries the
    // address negated, so 0x0123 is stored as -291.
    breakpoints.Rows = {{"listing", "1", -int(address)}};
    controller.Execute(TDebugCommand::RunPause);
  }
  TAbstractDebuger& d() { return *controller.Debugger(); }
  TDefaultAnswerPrompt prompt;
  TProjectInfo project;
  TBreakpointList breakpoints;
  TRunController controller;
};

constexpr int kTwoCallLine = 21;  // total = total + twice(a) + inc(b);
// The lines of the bodies of twice and inc in Calls.c, where step-into is expected to land.
constexpr int kTwiceBody = 7;
constexpr int kIncBody = 12;

// Every byte of the program's variables, as each debugger shows it. Registers (upper-case
// names) and the code generator's scratch bytes ("?STACK_n") are left out: while halted, PCL and
// the shared byte that holds W show the executive's side.
void ExpectSameVariables(TAbstractDebuger& icd, TAbstractDebuger& sim, const std::string& where) {
  // Only the in-circuit debugger's variables are walked. Entries with a negative address or an
  // empty name are skipped. Each byte is compared as its low 8 bits, and a Size of 0 still
  // compares one byte.
  for (const auto& [key, w] : icd.Variables) {
    if (w->Address < 0 || w->Name.empty() || !std::islower(static_cast<unsigned char>(w->Name[0]))) continue;
    for (int i = 0; i < std::max(w->Size, 1); ++i)
      EXPECT_EQ(icd.GetRam(uint32_t(w->Address + i)) & 0xFF, sim.GetRam(uint32_t(w->Address + i)) & 0xFF)
          << where << ": " << w->Name << " byte " << i;
  }
}

class IcdEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed build fails every test here at once, instead of each test running on a build that
    // does not exist.
    ASSERT_TRUE(Built().IcdOk);
    ASSERT_TRUE(Built().ReleaseOk);
  }
};

// The in-circuit side stops by a source breakpoint and the simulator by an address breakpoint at
// the line's first address, so both must agree on what "the line" is.
TEST_F(IcdEndToEnd, RunsAndStepsLikeTheSimulatorAtTheSameStops) {
  for (const std::string& raz : {Built().Icd(), Built().Icd18()}) {
    SCOPED_TRACE(raz);
    TIcdRig icd(raz);
    ASSERT_TRUE(icd.Start()) << (icd.prompt.Shown.empty() ? "" : icd.prompt.Shown.back());
    TSimRig sim(raz);
    // A 0 here means the line has no record, and the PC checks below then fail.
    const uint32_t line = icd.LineStart(kTwoCallLine);
    icd.breakpoints.AddRow({"Calls.c", std::to_string(kTwoCallLine), kTwoCallLine});

    // Three passes check that the stop repeats each time round the loop, not only on the first
    // arrival.
    for (int pass = 1; pass <= 3; ++pass) {
      ASSERT_TRUE(icd.Do(TDebugCommand::RunPause));
      sim.RunTo(line);
      ASSERT_EQ(icd.d().PC, line) << "pass " << pass;
      ASSERT_EQ(sim.d().PC, line);
      EXPECT_EQ(icd.d().CurrentLine, kTwoCallLine);
      ExpectSameVariables(icd.d(), sim.d(), "pass " + std::to_string(pass));
    }

    // Step into leaves the line's range at the first instruction of the called function.
    ASSERT_TRUE(icd.Do(TDebugCommand::StepInto));
    // The address breakpoint switched the simulator to the disassembly view; step by source line.
    sim.controller.AsmViewSetting = false;
    // With the address view off, this StepInto goes by source line like the in-circuit one.
    sim.controller.Execute(TDebugCommand::StepInto);
    EXPECT_EQ(icd.d().CurrentLine, kTwiceBody);
    EXPECT_EQ(icd.d().PC, sim.d().PC);
    ExpectSameVariables(icd.d(), sim.d(), "after step into");
    // gtest builds the message only when the expectation fails, so front() is read only from a
    // non-empty list.
    EXPECT_TRUE(icd.prompt.Shown.empty()) << icd.prompt.Shown.front();
  }
}

// Both debuggers halted at the start of the two-call line, by a source breakpoint on it.
void RunBothToTheTwoCallLine(TIcdRig& icd, TSimRig& sim) {
  // The same source row is given to both sides, replacing any earlier rows. Both must halt at the
  // line's first address.
  const TBreakpointRow row{"Calls.c", std::to_string(kTwoCallLine), kTwoCallLine};
  icd.breakpoints.Rows = {row};
  sim.breakpoints.Rows = {row};
  ASSERT_TRUE(icd.Do(TDebugCommand::RunPause));
  sim.controller.Execute(TDebugCommand::RunPause);
  ASSERT_EQ(icd.d().PC, icd.LineStart(kTwoCallLine));
  ASSERT_EQ(sim.d().PC, icd.d().PC);
}

// Eight steps from the two-call line; after each one, PC, line and variables must match the
// simulator.
TEST_F(IcdEndToEnd, StepsOverAndIntoLinesLikeTheSimulator) {
  using C = TDebugCommand;
  // Over the two-call line and round the loop, into twice, over its end back into the middle of
  // the line, and from there into inc.
  const C steps[] = {C::StepOver, C::StepOver, C::StepOver, C::StepOver,
                     C::StepInto, C::StepOver, C::StepOver, C::StepInto};
  for (const std::string& raz : {Built().Icd(), Built().Icd18()}) {
    SCOPED_TRACE(raz);
    TIcdRig icd(raz);
    ASSERT_TRUE(icd.Start());
    TSimRig sim(raz);
    RunBothToTheTwoCallLine(icd, sim);
    // The rows are cleared so the line's breakpoint does not cut the steps short when the loop
    // comes round.
    icd.breakpoints.Rows.clear();
    sim.breakpoints.Rows.clear();

    std::vector<int> lines;
    for (size_t i = 0; i < std::size(steps); ++i) {
      const std::string where = "step " + std::to_string(i + 1);
      ASSERT_TRUE(icd.Do(steps[i])) << where;
      sim.controller.Execute(steps[i]);
      ASSERT_EQ(icd.d().PC, sim.d().PC) << where;
      EXPECT_EQ(icd.d().CurrentLine, sim.d().CurrentLine) << where;
      ExpectSameVariables(icd.d(), sim.d(), where);
      lines.push_back(icd.d().CurrentLine);
    }
    // A whole line and both its calls, not one instruction.
    EXPECT_EQ(lines, (std::vector<int>{22, 23, 24, kTwoCallLine, kTwiceBody, 8, kTwoCallLine, kIncBody}));
    EXPECT_TRUE(icd.prompt.Shown.empty()) << icd.prompt.Shown.front();
  }
}

TEST_F(IcdEndToEnd, StepOverFromACallGoesOnToTheNextLine) {
  for (const std::string& raz : {Built().Icd(), Built().Icd18()}) {
    SCOPED_TRACE(raz);
    TIcdRig icd(raz);
    ASSERT_TRUE(icd.Start());
    TSimRig sim(raz);
    RunBothToTheTwoCallLine(icd, sim);
    ASSERT_TRUE(icd.Do(TDebugCommand::StepOver));
    sim.controller.Execute(TDebugCommand::StepOver);
    const TIcdLinkTables& t = icd.link->Tables();
    EXPECT_EQ(t.UsedCallReturns(), 2);
    EXPECT_EQ(icd.link->Mode(), kIcdStep);

    // Halted on the first CALL the link asks for mode 8; the return address is inside the line.
    const uint32_t call = t.CallReturns()[0].Address;
    icd.breakpoints.Rows = {{"listing", "1", -int(call)}};
    ASSERT_TRUE(icd.Do(TDebugCommand::RunPause));
    ASSERT_EQ(icd.d().PC, call);
    icd.breakpoints.Rows.clear();
    ASSERT_TRUE(icd.Do(TDebugCommand::StepOver));
    EXPECT_EQ(icd.link->Mode(), kIcdStepOverCall);

    // The simulator is brought to the same address, then steps over by source line with the
    // address view off.
    sim.RunTo(call);
    sim.breakpoints.Rows.clear();
    sim.controller.AsmViewSetting = false;
    sim.controller.Execute(TDebugCommand::StepOver);
    EXPECT_EQ(icd.d().CurrentLine, 22);
    EXPECT_EQ(icd.d().PC, sim.d().PC);
    ExpectSameVariables(icd.d(), sim.d(), "after the line");
  }
}

// The row on inc's body replaces the line breakpoint before the step over. Both debuggers must
// stop inside inc instead of completing the line.
TEST_F(IcdEndToEnd, ABreakpointInACalledFunctionStopsAStepOver) {
  for (const std::string& raz : {Built().Icd(), Built().Icd18()}) {
    SCOPED_TRACE(raz);
    TIcdRig icd(raz);
    ASSERT_TRUE(icd.Start());
    TSimRig sim(raz);
    RunBothToTheTwoCallLine(icd, sim);
    const TBreakpointRow row{"Calls.c", std::to_string(kIncBody), kIncBody};
    icd.breakpoints.Rows = {row};
    sim.breakpoints.Rows = {row};
    ASSERT_TRUE(icd.Do(TDebugCommand::StepOver));
    sim.controller.Execute(TDebugCommand::StepOver);
    EXPECT_EQ(icd.d().CurrentLine, kIncBody);
    EXPECT_EQ(icd.d().PC, sim.d().PC);
    ExpectSameVariables(icd.d(), sim.d(), "at the breakpoint");
  }
}

// A project of one unit in its own folder of `dir`, from the fixture's project file.
std::string WriteProject(const TBuildTestFolder& dir, const std::string& name, const std::string& device,
                         const std::string& source) {
  // Starts from the fixture's project file; only the device and the source name change.
  std::string raz = TBuildTestFolder::Read(std::string(DEDAVI_TEST_DATA) + "/calls/Calls.raz");
  raz.replace(raz.find("P16F877A"), 8, device);
  // Each find starts again from the beginning, so the two calls replace the first two "Calls.c" in
  // the file. The name is 7 characters long and is replaced whole.
  raz.replace(raz.find("Calls.c"), 7, "Main.c");
  raz.replace(raz.find("Calls.c"), 7, "Main.c");
  // The folder is made before anything is written into it.
  dir.Folder(name);
  dir.Write(name + "/Main.c", source);
  dir.Write(name + "/Main.raz", raz);
  return dir.Root + name + "/Main.raz";
}

// P18F452: 0x000..0x06F and 0x080..0x5FF; five arrays of 256 take 0x080..0x57F.
std::string FillP18F452(int lastArray) {
  // After b1..b5, 0x000..0x06F (112 bytes) and 0x580..0x5FF (128 bytes) are left, 240 in all. b6
  // takes 112, so a b7 of 128 uses all 240 and a b7 of 112 leaves 16. main writes the last element
  // of b5, b6 and b7, then increments b7[0] forever.
  return "unsigned char b1[256], b2[256], b3[256], b4[256], b5[256], b6[112], b7[" + std::to_string(lastArray) +
         "];\n\nvoid main(void)\n{\n    b1[0] = 1; b2[0] = 2; b3[0] = 3; b4[0] = 4; b5[255] = 5; b6[111] = 6;\n"
         "    b7[" + std::to_string(lastArray - 1) + "] = 7;\n    while (1)\n        b7[0]++;\n}\n";
}

// Each case must build as a release build but fail with --icd, with the named message in the
// output.
TEST(IcdExecutiveRam, AnInCircuitBuildLeavesTheExecutivesRamToIt) {
  struct Case {
    const char* Name;
    const char* Device;
    std::string Source;
    const char* Message;
  };
  const Case cases[] = {
      {"variable placed on it", "P16F877A",
       "unsigned char top[96] absolute 0x190;\n\nvoid main(void)\n{\n    top[0] = 1;\n}\n",
       "Bad absolute address  top"},
      {"RAM filled to the top", "P18F452", FillP18F452(128), "Not enough RAM  b7"},
  };
  TBuildTestFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The folder is "placed" for the first case and "filled" for the second, chosen by the name's
    // first letter.
    const std::string raz = WriteProject(dir, c.Name[0] == 'v' ? "placed" : "filled", c.Device, c.Source);
    std::string output;
    // output is overwritten by the next call, so the message check reads the --icd build's output.
    EXPECT_EQ(Cli({"build", raz}, dir, &output), 0) << output;
    EXPECT_NE(Cli({"build", raz, "--icd"}, dir, &output), 0);
    EXPECT_NE(output.find(c.Message), std::string::npos) << output;
  }
}

// A b7 of 112 ends 16 bytes short of the top. The in-circuit build must keep the executive's
// context there, at 0x5F0.
TEST(IcdExecutiveRam, AProgramUpToTheReservedRamDebugsLikeTheSimulator) {
  TBuildTestFolder dir;
  const std::string raz = WriteProject(dir, "full", "P18F452", FillP18F452(112));
  std::string output;
  ASSERT_EQ(Cli({"build", raz, "--icd"}, dir, &output), 0) << output;
  std::string error;
  // The probe is made straight from the hex, without a session, only to read where the chip keeps
  // the context.
  auto probe = MakeEmulatedIcdProbe(dir.Root + "full/Main.hex", "P18F452", error, kProgramDir + "Defs");
  ASSERT_TRUE(probe) << error;
  EXPECT_EQ(probe->Chip().ContextAddress(), 0x5F0u);  // right after b7

  // The halt saves the executive's context beside b7; the program's bytes stay.
  const std::vector<std::string> actions = {"--break", "Main.c:8", "--run", "--print", "b5", "b6", "b7"};
  std::vector<std::string> simArgs{"sim", raz};
  simArgs.insert(simArgs.end(), actions.begin(), actions.end());
  std::vector<std::string> icdArgs = simArgs;
  icdArgs.push_back("--icd-emulated");
  std::string sim, icd;
  ASSERT_EQ(Cli(simArgs, dir, &sim), 0) << sim;
  ASSERT_EQ(Cli(icdArgs, dir, &icd), 0) << icd;
  // Output is compared up to "cycles\t". Without that text, find gives npos and substr keeps the
  // whole string.
  auto upToCycles = [](const std::string& s) { return s.substr(0, s.find("cycles\t")); };
  EXPECT_EQ(upToCycles(icd), upToCycles(sim));
  EXPECT_NE(icd.find(" 0x07\n"), std::string::npos) << icd;     // b7's last byte
}

// A value written while halted stays in the debugger's mirror until the next run. The loop's a++
// then works on it, so 100 becomes 101 and the byte is flagged changed.
TEST_F(IcdEndToEnd, AVariableWrittenWhileHaltedReachesTheChipWithTheNextRun) {
  TIcdRig icd(Built().Icd());
  ASSERT_TRUE(icd.Start());
  icd.breakpoints.AddRow({"Calls.c", std::to_string(kTwoCallLine), kTwoCallLine});
  ASSERT_TRUE(icd.Do(TDebugCommand::RunPause));
  // The name check fails the test cleanly if another variable comes first.
  const TWatchClass& a = *icd.d().Variables.begin()->second;  // keys sort: a first
  ASSERT_EQ(a.Name, "a");
  const uint32_t at = uint32_t(a.Address);
  EXPECT_EQ(icd.d().GetRam(at), 3);

  icd.d().SetRam(at, 100);
  EXPECT_EQ(icd.d().GetRam(at), 100);
  EXPECT_EQ(icd.probe->Chip().ReadRam(at), 3);  // only the mirror so far

  // The line breakpoint is still set, so the run goes once round the loop and halts at the line
  // again.
  ASSERT_TRUE(icd.Do(TDebugCommand::RunPause));  // one pass of the loop: a++
  EXPECT_EQ(icd.d().PC, icd.LineStart(kTwoCallLine));
  EXPECT_EQ(icd.d().GetRam(at), 101);
  EXPECT_TRUE(icd.d().Changed[at]);
}

// The EEPROM is filled through setup before the start. ReadEeprom must show 256 bytes, with unset
// ones as 0xFF. WriteEeprom must carry an edited byte to the chip. ReadCode must match the chip's
// first 0x100 code words.
TEST_F(IcdEndToEnd, ReadsEepromAndCodeFromTheChip) {
  TIcdRig icd(Built().Icd(), [](TEmulatedIcdProbe& p) {
    p.Chip().SetEeprom(5, 0x42);
    p.Chip().SetEeprom(255, 0x24);
  });
  ASSERT_TRUE(icd.Start());
  icd.d().ReadEeprom();
  ASSERT_EQ(icd.d().EepromView.size(), 256u);
  EXPECT_EQ(icd.d().EepromView[5], 0x42);
  EXPECT_EQ(icd.d().EepromView[255], 0x24);
  EXPECT_EQ(icd.d().EepromView[6], 0xFF);

  icd.d().EepromView[7] = 0x77;
  icd.d().WriteEeprom();
  EXPECT_EQ(icd.probe->Chip().Eeprom(7), 0x77);

  icd.d().ReadCode();
  ASSERT_GE(icd.d().CodeView.size(), 0x100u);
  for (uint32_t i = 0; i < 0x100; ++i) ASSERT_EQ(icd.d().CodeView[i], icd.probe->Chip().CodeWord(i)) << i;
  EXPECT_TRUE(icd.prompt.Shown.empty()) << icd.prompt.Shown.front();
}

// Each case switches on one fault, or uses the release build, and expects Start to fail and show
// every listed text.
TEST_F(IcdEndToEnd, EachFailureShowsItsText) {
  // The shared header of every start failure, as IcdStartErrorText builds it.
  const std::string start = "TavraICD:\r\n- Error Starting Debugger\r\n- ";
  struct Case {
    const char* Name;
    std::function<void(TEmulatedIcdProbe&)> Fault;
    bool Release;
    std::vector<std::string> Texts;
  };
  const Case cases[] = {
      {"no unit", [](TEmulatedIcdProbe& p) { p.Faults.NoDevice = true; }, false,
       {start + "Can't open USB Driver.", kIcdHardwareNotFound}},
      {"old firmware", [](TEmulatedIcdProbe& p) { p.Faults.FirmwareVersion = 0x07060700; }, false,
       {"New firmware revision required.", start + "Old Firmware (ICD not supported).", kIcdHardwareNotFound}},
      {"wrong unit", [](TEmulatedIcdProbe& p) { p.Faults.IdentityText = "SOMETHING else"; }, false,
       {start + "Firmware doesn't exist.", kIcdHardwareNotFound}},
      {"release build", {}, true, {kIcdReleaseBuild}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    // The release case passes an empty std::function, so the rig skips setup.
    TIcdRig icd(c.Release ? Built().Release() : Built().Icd(), c.Fault);
    EXPECT_FALSE(icd.Start());
    // Every shown text is searched, so extra messages and their order do not fail a case.
    for (const std::string& text : c.Texts)
      EXPECT_NE(std::find(icd.prompt.Shown.begin(), icd.prompt.Shown.end(), text), icd.prompt.Shown.end())
          << "missing: " << text;
  }
}

TEST_F(IcdEndToEnd, AHaltOutsideTheProgramEndsDebuggingWithItsText) {
  TIcdRig icd(Built().Icd());
  ASSERT_TRUE(icd.Start());
  icd.probe->Chip().Simulator().SetPC(0x1F00);  // unprogrammed memory, far past the program
  // The step's own result is not checked, only the state it leaves.
  icd.Do(TDebugCommand::StepInto);
  EXPECT_FALSE(icd.session->DebugMode());
  EXPECT_FALSE(icd.link->Active());
  ASSERT_FALSE(icd.prompt.Shown.empty());
  // The out-of-scope text must be the first one shown.
  EXPECT_EQ(icd.prompt.Shown.front(), kIcdPcOutOfScope);
}

TEST_F(IcdEndToEnd, ARefusedStepLeavesTheChipHaltedWithItsText) {
  // The step packet of a single step with nothing enabled: 0x04, low byte 0, flags 0x20.
  TIcdRig icd(Built().Icd(), [](TEmulatedIcdProbe& p) {
    p.Faults.FailPacket = {0x04, 0x00, 0x20, 0x80};
    p.Faults.FailResult = 1;
  });
  ASSERT_TRUE(icd.Start());
  const uint32_t pc = icd.d().PC;
  // The refused step must leave the debugger halted at the same PC and show the run error text.
  icd.Do(TDebugCommand::StepInto);
  EXPECT_FALSE(icd.d().Running);
  EXPECT_EQ(icd.d().PC, pc);
  ASSERT_FALSE(icd.prompt.Shown.empty());
  EXPECT_EQ(icd.prompt.Shown.back(), "TavraICD:\r\n- Error Running Debugger\r\n- EP3 Buffer Transfer Error.");
  // The chip is still there: the next step goes.
  icd.Do(TDebugCommand::StepInto);
  EXPECT_NE(icd.d().PC, pc);
}

// The same actions run on the in-circuit build, once in the simulator and once with
// --icd-emulated, and must print the same up to the cycle count.
TEST_F(IcdEndToEnd, TheCommandLineGivesTheSimulatorsOutputAtTheSameStops) {
  std::string sim, icd;
  TBuildTestFolder out;
  const std::vector<std::string> actions = {"--break", "Calls.c:" + std::to_string(kTwoCallLine), "--run", "--step",
                                            "--print", "a", "b", "total"};
  std::vector<std::string> simArgs{"sim", Built().Icd()};
  simArgs.insert(simArgs.end(), actions.begin(), actions.end());
  std::vector<std::string> icdArgs = simArgs;
  icdArgs.push_back("--icd-emulated");
  ASSERT_EQ(Cli(simArgs, out, &sim), 0) << sim;
  ASSERT_EQ(Cli(icdArgs, out, &icd), 0) << icd;
  // Everything up to the cycle count: the emulated chip also ran the start's step.
  auto upToCycles = [](const std::string& s) { return s.substr(0, s.find("cycles\t")); };
  EXPECT_EQ(upToCycles(icd), upToCycles(sim));
  // The in-circuit output must still contain a cycle line, so the cut above is not the whole
  // output.
  EXPECT_NE(icd.find("\ncycles\t"), std::string::npos) << icd;
}

}  // namespace
}  // namespace dedavi
