// The emulated unit through the real transport, with raw packets as the family drivers send
// them: identification, ICD mode, runs and steps against the breakpoint block and the hardware
// breakpoints, the executive's context, memory pages and writes, and every fault it can show.
// The chip runs a program built by "dedavic build --icd"; our simulator running the same
// program from its debug information is the reference.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "debug/Pic16Simulator.h"
#include "debug/Pic18Simulator.h"
#include "icd/EmulatedIcdProbe.h"
#include "icd/UsbTransport.h"
#include "link/IntelHex.h"
#include "project/BuildTestFolder.h"
#include "project/ChildProcess.h"

// Runs are written with designated initializers; the fields left out keep their defaults.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

// Line 7 is bump's body; main calls bump once per turn of the loop.
const char kLoopProgram[] =
    "unsigned char counter;\n"
    "unsigned char total;\n"
    "unsigned char shadow;\n"
    "\n"
    "void bump(void)\n"
    "{\n"
    "  total = total + counter;\n"
    "}\n"
    "\n"
    "void main(void)\n"
    "{\n"
    "  counter = 0;\n"
    "  total = 0;\n"
    "  while (1) {\n"
    "    counter = counter + 1;\n"
    "    bump();\n"
    "    shadow = total;\n"
    "  }\n"
    "}\n";
// The line of "total = total + counter;" in kLoopProgram, counted from 1. TReference uses it to
// find bump's first instruction.
constexpr int kBumpLine = 7;

// The built hex file and debug information, and the Defs folder with its trailing separator, used
// as a prefix for device files.
struct TBuilt {
  std::string Hex, Dbg, Defs;
};

// Copies recursively; each file's modification time is copied too.
void CopyTree(const fs::path& from, const fs::path& to) {
  if (fs::is_directory(from)) {
    fs::create_directories(to);
    for (const fs::directory_entry& e : fs::directory_iterator(from)) CopyTree(e.path(), to / e.path().filename());
    return;
  }
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  fs::last_write_time(to, fs::last_write_time(from));  // compiled units must stay newer than their sources
}

// The loop program built for the in-circuit debugger, once per device and test run.
const TBuilt& Built(const std::string& device) {
  // Both statics live for the whole process, so each device is built at most once. The returned
  // reference stays valid, because map elements do not move when others are added.
  static test::TBuildTestFolder dir;
  static std::map<std::string, TBuilt> built;
  if (auto it = built.find(device); it != built.end()) return it->second;
  const std::string home = dir.Folder("home");
  const fs::path from = DEDAVI_PROGRAM_DIR;
  // The home folder is shared by all devices, so the Uses and include trees are copied only on the
  // first build.
  if (!fs::exists(home + "Uses")) {
    CopyTree(from / "Uses", home + "Uses");
    if (fs::exists(from / "include")) CopyTree(from / "include", home + "include");
  }
  dir.Folder("home/Defs");
  // Only the device's own definition and memory map are copied into home/Defs.
  for (const char* ext : {".c", ".tlk"}) CopyTree(from / ("Defs/" + device + ext), home + "Defs/" + device + ext);
  const std::string prog = dir.Folder(device);
  dir.Write(device + "/loop.c", kLoopProgram);
  // A minimal project: the device, a clock of 4, and loop.c as the main and only file.
  dir.Write(device + "/loop.raz", "[DeviceName]\nValue=" + device +
                                      "\n[DeviceClock]\nValue=4\n[MainUnit]\nValue=loop.c\n"
                                      "[ProjectFiles]\nCount=1\nValue0=loop.c\n");
  TChildProcessOptions options;
  options.OutputFile = dir.Path(device + "/build.txt");
  options.ExtraEnvironment = {"DEDAVI_HOME=" + home, "DEDAVI_USER_DIR=" + dir.Folder("user")};
  options.Timeout = std::chrono::seconds(120);
  // The build runs as a child process with its output in build.txt. That output is shown when the
  // exit code is not zero or the "(ICD Build)" mark is missing.
  const TChildResult r = RunChildProcess({DEDAVI_CLI, "build", "--icd", prog + "loop.raz"}, options);
  EXPECT_EQ(r.ExitCode, 0) << test::TBuildTestFolder::Read(options.OutputFile);
  EXPECT_NE(test::TBuildTestFolder::Read(options.OutputFile).find("(ICD Build)"), std::string::npos);
  // The paths are cached even after a failed build, so later tests reuse them rather than building
  // again.
  return built[device] = {prog + "loop.hex", prog + "loop.dbg", home + "Defs/"};
}

// Each int is narrowed to a byte, which lets packets be written as brace lists of numbers.
std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

// A host of the unit: the transport on the probe's port with a clock of its own, and raw packets
// of one family.
class THost {
 public:
  THost(TEmulatedIcdProbe& p, int family) : probe(p), family_(family) {
    TIcdHost host;
    // Every look at the clock moves it, so waits for answers that never come end quickly.
    host.NowMs = [this] { return now++; };
    // Waiting moves the clock by at least a millisecond and gives the probe one round of its own
    // events, so the transport's waits progress with no real time passing.
    host.ProcessEvents = [this](int ms) {
      now += std::max(ms, 1);
      probe.ProcessEvents(0);
    };
    // Errors are kept for the fault cases to check, instead of being shown.
    host.ShowError = [this](const std::string& text) { errors.push_back(text); };
    transport = std::make_unique<TUsbTransport>(probe, host);
    // One round of transport events runs before the family is chosen.
    transport->ProcessEvents();
    transport->SetFamily(family);
  }

  // Opens the unit and switches ICD mode on.
  void Start() {
    ASSERT_TRUE(transport->OpenDevice()) << (errors.empty() ? "" : errors.back());
    // The 0x01 0x01 packet switches ICD mode on, and a result of zero means it was taken.
    ASSERT_TRUE(Send({0x01, 0x01}));
    ASSERT_EQ(Result(), 0);
  }
  // Queues one packet of this host's family, with the answer data length and status byte count,
  // then runs the command queue. It is false when either step fails.
  bool Send(const std::vector<uint8_t>& command, uint32_t data = 0, uint32_t status = 1) {
    return transport->QueuePacket(family_, command, status, data) && transport->ExecuteQueue(TIcdChannel::Command);
  }
  // This form always uses the default of one status byte.
  bool Send(std::initializer_list<int> command, uint32_t data = 0) { return Send(Bytes(command), data); }
  uint8_t Result() { return transport->Answers(family_).Result; }
  const std::array<uint8_t, kIcdMaxDataLength>& Data() { return transport->Answers(family_).Data; }

  // Any family other than PIC16F uses the PIC18 layouts here, the 18FJ family included.
  bool Pic18() const { return family_ != kIcdFamilyPic16F; }
  // The 256-byte breakpoint block: breakpoints, call returns, the step range (simulator
  // addresses; PIC18 ones go as word addresses), empty slots holding the no-address value.
  std::vector<uint8_t> Block(const std::vector<uint32_t>& breakpoints, const std::vector<uint32_t>& range = {}) const {
    // Slots are little-endian, 2 bytes wide for PIC16 and 3 for PIC18. All 26 first get the
    // no-address value. Breakpoints fill from slot 0 and the step range from slot 24, so a third
    // range value or a 25th breakpoint would overlap. For example, a PIC18 breakpoint at 0x100
    // goes in as word 0x80: bytes 80 00 00.
    const size_t width = Pic18() ? 3 : 2;
    const uint32_t none = Pic18() ? 0x1FFFFE : 0x1FFF;
    std::vector<uint8_t> block(256, 0);
    auto slot = [&](size_t index, uint32_t value) {
      for (size_t i = 0; i < width; ++i) block[index * width + i] = uint8_t(value >> (8 * i));
    };
    for (size_t i = 0; i < 26; ++i) slot(i, none);
    for (size_t i = 0; i < breakpoints.size(); ++i) slot(i, Pic18() ? breakpoints[i] / 2 : breakpoints[i]);
    for (size_t i = 0; i < range.size(); ++i) slot(24 + i, Pic18() ? range[i] / 2 : range[i]);
    return block;
  }
  // The 16-bit sum wraps, so 256 bytes of 0xFF sum to 0xFF00.
  static uint16_t Sum(const std::vector<uint8_t>& block) {
    uint32_t s = 0;
    for (uint8_t b : block) s += b;
    return uint16_t(s);
  }

  struct TRun {
    int Mode = 1;
    std::vector<uint32_t> Block;  // breakpoints of the block
    std::vector<uint32_t> Range;
    std::optional<uint32_t> Hardware;  // PIC16 flags / PIC18 slot A
    bool SingleStep = false;
    std::optional<uint32_t> Stop;
    bool Step = false;  // the step packet instead of the run packet
    // Added to the true sum, so any nonzero value makes the packet's checksum disagree with the
    // block.
    int ChecksumError = 0;
  };
  // Writes the block and sends the run or step packet; the result byte.
  uint8_t Run(const TRun& r) {
    const std::vector<uint8_t> block = Block(r.Block, r.Range);
    EXPECT_TRUE(transport->WritePipe(block));
    const uint16_t sum = uint16_t(Sum(block) + r.ChecksumError);
    // The count covers the block's breakpoints plus one for a hardware breakpoint.
    const uint8_t nbp = uint8_t(r.Block.size() + (r.Hardware ? 1 : 0));
    std::vector<uint8_t> cmd;
    // For PIC16 the hardware address goes as a low byte plus bits 8 to 12 in the flags byte.
    // Single stepping sets flags to 0x20 and zeroes the low byte, so no hardware breakpoint goes
    // with it. Without a stop address the packet carries 0x1FFF, the empty-slot value.
    if (!Pic18()) {
      const uint32_t hw = r.Hardware.value_or(0);
      const uint8_t flags = uint8_t((r.SingleStep ? 0x20 : (hw >> 8) & 0x1F));
      const uint8_t low = r.SingleStep ? 0 : uint8_t(hw);
      const uint32_t stop = r.Stop.value_or(0x1FFF);
      // The step and run packets differ only in their first bytes. Both continue with the count, a
      // zero, the mode, the stop address and the checksum, each low byte first.
      cmd = r.Step ? Bytes({0x06, 0x07, low, flags}) : Bytes({0x04, low, flags, 0x80});
      cmd.insert(cmd.end(), {nbp, 0, uint8_t(r.Mode), uint8_t(stop), uint8_t(stop >> 8), uint8_t(sum), uint8_t(sum >> 8)});
    } else {
      // A PIC18 run first sends a slot packet of twelve value and byte pairs. Slot A holds the
      // hardware breakpoint as a word address, or 0xFFFF with a last byte of 0x0F when there is
      // none. The other two slots get kFree.
      std::vector<uint8_t> slots = {0x90, 4};
      const uint32_t word = r.Hardware ? *r.Hardware / 2 : 0xFFFF;
      const uint8_t a[4] = {0, uint8_t(word), uint8_t(word >> 8), uint8_t(r.Hardware ? 0x00 : 0x0F)};
      for (int i = 0; i < 4; ++i) slots.insert(slots.end(), {a[i], uint8_t(0xB6 + i)});
      for (int s = 0; s < 2; ++s)
        for (int i = 0; i < 4; ++i) slots.insert(slots.end(), {kFree[i], uint8_t((s ? 0xAD : 0xB1) + i)});
      cmd = {0x04, 0x00, 0x00};
      cmd.insert(cmd.end(), slots.begin(), slots.end());
      // The slot packet's own result is not checked; only the run packet's result is returned.
      EXPECT_TRUE(Send(cmd));
      const uint8_t flags = uint8_t(0x80 | (r.SingleStep ? 0x04 : 0));
      // The stop address also goes as a word address; without one the packet carries 0x1FFFFE, the
      // empty-slot value.
      const uint32_t stop = r.Stop ? *r.Stop / 2 : 0x1FFFFE;
      cmd = r.Step ? Bytes({0x06, 0x06, flags}) : Bytes({0x04, 0x00, 0x00, flags});
      cmd.insert(cmd.end(), {nbp, 0, uint8_t(r.Mode), 1, uint8_t(stop), uint8_t(stop >> 8), uint8_t(stop >> 16),
                             uint8_t(sum), uint8_t(sum >> 8)});
    }
    EXPECT_TRUE(Send(cmd));
    return Result();
  }

  struct TStatus {
    bool Halted = false;
    uint32_t Pc = 0;  // simulator address
  };
  // Bit 1 of the first answer byte means halted. The PC is in bytes 2 and 3 for PIC16, or in bytes
  // 2 to 4 as a PIC18 word address doubled into the simulator's byte address: 0x40 0x00 0x00 gives
  // 0x80.
  TStatus Status() {
    EXPECT_TRUE(Send({0x05}, Pic18() ? 5 : 4));
    const auto& d = Data();
    if (Pic18()) return {(d[0] & 2) != 0, (d[2] | d[3] << 8 | uint32_t(d[4]) << 16) * 2};
    return {(d[0] & 2) != 0, uint32_t(d[2] | d[3] << 8)};
  }
  // Polls until the chip halts; nothing when it still runs after `polls` polls.
  std::optional<uint32_t> WaitHalted(int polls = 50) {
    for (int i = 0; i < polls; ++i)
      if (TStatus s = Status(); s.Halted) return s.Pc;
    return std::nullopt;
  }

  // The whole data memory as the executive answers the page reads.
  std::vector<uint8_t> ReadRam() {
    std::vector<uint8_t> ram;
    // Pages of 256 bytes, read with packets 0x30 + page: 16 pages give PIC18 4096 bytes and 2 give
    // PIC16 512. The vector can be indexed straight by RAM address.
    const int pages = Pic18() ? 16 : 2;
    for (int p = 0; p < pages; ++p) {
      EXPECT_TRUE(Send({0x04, 0x00, 0x00, 0x30 + p}, 256));
      EXPECT_EQ(Result(), 0);
      ram.insert(ram.end(), Data().begin(), Data().end());
    }
    return ram;
  }
  // The RAM-write block of the 128 bytes from `base` with the given bytes marked.
  uint8_t WriteRam(uint32_t base, const std::map<uint32_t, uint8_t>& bytes) {
    std::vector<uint8_t> block(256, 0);
    for (const auto& [a, v] : bytes) {
      const uint32_t o = a - base, g = o / 8;
      block[9 * g] |= uint8_t(1 << (o % 8));
      block[9 * g + 1 + o % 8] = v;
    }
    EXPECT_TRUE(transport->WritePipe(block));
    // The packet carries 0x4000 plus the window's base, low byte first, then the block's checksum.
    const uint32_t address = 0x4000 + base;
    const uint16_t sum = Sum(block);
    EXPECT_TRUE(Send({0x04, 0x00, int(address & 0xFF), int(address >> 8), sum & 0xFF, sum >> 8}));
    return Result();
  }

  // The values of a PIC18 hardware slot that holds no breakpoint.
  static constexpr uint8_t kFree[4] = {0x00, 0xFF, 0xFF, 0x0F};
  // The probe is held by reference and must outlive the host.
  TEmulatedIcdProbe& probe;
  int64_t now = 0;
  std::vector<std::string> errors;
  std::unique_ptr<TUsbTransport> transport;

 private:
  int family_;
};

// The program as our simulator runs it from the debug information, with the addresses the
// tests stop at.
struct TReference {
  std::unique_ptr<TSimulatorStepping> Sim;
  TMcuInfo Mcu;
  uint32_t Bump = 0;     // first instruction of bump's body
  uint32_t Call = 0;     // the CALL of bump in main
  uint32_t AfterCall = 0;
  uint32_t Counter = 0, Total = 0;

  TReference(const TBuilt& b, bool pic18, const std::string& device = {}) {
    Mcu.LoadFromFile(b.Defs + (!device.empty() ? device : pic18 ? "P18F452" : "P16F877A") + ".tlk");
    if (pic18) Sim = std::make_unique<TPic18Simulator>(Pic18MemoryLayoutOf(Mcu), &Mcu);
    else Sim = std::make_unique<TPic16Simulator>(Pic16MemoryLayoutOf(Mcu), &Mcu);
    EXPECT_TRUE(Sim->LoadDebugInfo(b.Dbg)) << Sim->LoadProblem();
    // Records are counted per program word, so a PIC18 record index is doubled to get a byte
    // address.
    const uint32_t unit = pic18 ? 2 : 1;
    bool bump = false, call = false;
    for (size_t i = 0; i < Sim->Records.size(); ++i) {
      const TCodeRecord& r = Sim->Records[i];
      // Bump is the first record of kBumpLine whose Kind is at least 210. Call is the first CALL
      // anywhere, which the program makes bump's call in main.
      if (!bump && r.Line == kBumpLine && r.Kind >= 210) Bump = uint32_t(i) * unit, bump = true;
      if (!call && r.Opcode == (pic18 ? int(kPic18CALL) : int(kPic16CALL))) Call = uint32_t(i) * unit, call = true;
    }
    EXPECT_TRUE(bump && call);
    // A PIC18 CALL takes 4 bytes and a PIC16 one takes one word, so AfterCall is the return
    // address.
    AfterCall = Call + (pic18 ? 4 : 1);
    auto address = [&](const std::string& name) {
      for (const auto& [key, watch] : Sim->Variables)
        if (key == name || key == "_" + name) return uint32_t(watch->Address);
      ADD_FAILURE() << "no variable " << name;
      return 0u;
    };
    Counter = address("counter");
    Total = address("total");
    Sim->Start();
  }
  // Where the instruction at the next arrival at `address` leads.
  uint32_t After(uint32_t address) {
    RunTo(address);
    EXPECT_EQ(Sim->ExecuteInstruction(), 0);
    return Sim->PC;
  }
  // Runs until the PC reaches `address` (at least one instruction).
  void RunTo(uint32_t address) {
    for (int i = 0; i < 100000; ++i) {
      ASSERT_EQ(Sim->ExecuteInstruction(), 0);
      if (Sim->PC == address) return;
    }
    FAIL() << "never reached " << address;
  }
};

class EmulatedProbe : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    const TBuilt& b = Built(GetParam());
    std::string error;
    probe = MakeEmulatedIcdProbe(b.Hex, GetParam(), error, b.Defs);
    ASSERT_TRUE(probe) << error;
    // A device is PIC18 when its name contains "18".
    pic18 = GetParam().find("18") != std::string::npos;
    host = std::make_unique<THost>(*probe, pic18 ? kIcdFamilyPic18F : kIcdFamilyPic16F);
    ref = std::make_unique<TReference>(b, pic18);
  }
  // From reset to the first instruction of main, as a driver's start does.
  void StartAndEnterMain() {
    host->Start();
    // The step packet with default values takes the chip from reset to main, halting it there.
    ASSERT_EQ(host->Run({.Step = true}), 0);
    ASSERT_TRUE(host->WaitHalted());
  }

  std::unique_ptr<TEmulatedIcdProbe> probe;
  std::unique_ptr<THost> host;
  std::unique_ptr<TReference> ref;
  bool pic18 = false;
};

TEST_P(EmulatedProbe, IdentifiesItselfAsTheHardwareDoes) {
  TUsbTransport& t = *host->transport;
  ASSERT_EQ(t.Devices().size(), 1u);
  EXPECT_EQ(t.Devices()[0].DevicePath, "emulated:0");
  EXPECT_EQ(t.Devices()[0].DeviceText, "TavraICD   - emulated " + GetParam());
  EXPECT_EQ(t.VersionLabel(), "WDM Internal Version: 1.02.00003");
  ASSERT_TRUE(t.OpenDevice());
  // The identity check succeeds only for this unit's own text; the 18FJ family's text is refused.
  EXPECT_TRUE(t.ReadDeviceInfo("QUENDRIX prog"));
  EXPECT_FALSE(t.ReadDeviceInfo("Harken18 prog"));
  ASSERT_TRUE(t.ReadFirmwareId());
  EXPECT_EQ(t.FirmwareName(), "QUENDRIX prog");
  EXPECT_EQ(t.FirmwareVersion(), 0x07060710u);

  // The ICD firmware: version big-endian, then (result - 4) characters of text.
  ASSERT_TRUE(host->Send({0x10}, 128));
  const auto& d = host->Data();
  // The version is read big-endian and must be above 0x0106070E, the value the old ICD firmware
  // fault case sets.
  EXPECT_GT(uint32_t(d[0] << 24 | d[1] << 16 | d[2] << 8 | d[3]), 0x0106070Eu);
  // The result byte gives the answer's length, so the text runs from byte 4 to it.
  const std::string text(d.begin() + 4, d.begin() + host->Result());
  EXPECT_EQ(text, "TavraICD emulated executive");

  // Outside ICD mode the chip does not answer; afterwards it does, halted at the reset vector.
  ASSERT_TRUE(host->Send({0x05}, 5));
  EXPECT_NE(host->Result(), 0);
  ASSERT_TRUE(host->Send({0x01, 0x01}));
  EXPECT_EQ(host->Result(), 0);
  // A single poll finds it halted at address 0.
  EXPECT_EQ(host->WaitHalted(1), 0u);
}

TEST_P(EmulatedProbe, RunsAndStepsAsTheModesAndBreakpointsSay) {
  StartAndEnterMain();
  struct Case {
    const char* what;
    THost::TRun run;
    std::optional<uint32_t> expect;  // where it halts; nothing: still running
  };
  const uint32_t bump = ref->Bump, call = ref->Call, after = ref->AfterCall;
  // These expectations come from the simulator before any run: where the call leads, and the
  // instruction after bump's first one.
  const uint32_t callTarget = ref->After(call), bumpNext = ref->After(bump);
  // The cases run in order, each starting where the last one halted. After bumpNext the loop
  // reaches the call before bump, so that case stops at call. Step over halts at AfterCall. The
  // unwatched block keeps running until a halt packet stops it.
  const Case cases[] = {
      {"hardware breakpoint", {.Hardware = bump}, bump},
      {"one instruction", {.Mode = 4, .SingleStep = true}, bumpNext},
      {"block breakpoints with single steps", {.Block = {call, bump}, .SingleStep = true}, call},
      {"step over the call", {.Mode = 8, .SingleStep = true, .Stop = after}, after},
      {"block breakpoint without single steps is not watched", {.Block = {call}}, std::nullopt},
      {"step within the range of the call's line", {.Mode = 2, .Range = {call, call}, .SingleStep = true}, callTarget},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The range case must start at the call, so a run to a block breakpoint at the call comes
    // first.
    if (c.run.Mode == 2) {  // from the call
      ASSERT_EQ(host->Run({.Block = {call}, .SingleStep = true}), 0);
      ASSERT_EQ(host->WaitHalted(), call);
    }
    ASSERT_EQ(host->Run(c.run), 0);
    // Only 5 polls when the chip is expected to keep running, so the test does not wait out 50.
    const std::optional<uint32_t> at = host->WaitHalted(c.expect ? 50 : 5);
    EXPECT_EQ(at, c.expect);
    if (!at) {
      // A halt packet stops it wherever it is.
      ASSERT_TRUE(host->Send({0x02}));
      EXPECT_TRUE(host->WaitHalted(1).has_value());
    }
  }

  // A block whose checksum does not match is refused; the chip stays halted.
  const uint32_t before = *host->WaitHalted(1);
  // A checksum one off from the block's sum.
  EXPECT_NE(host->Run({.Hardware = bump, .ChecksumError = 1}), 0);
  EXPECT_EQ(host->WaitHalted(1), before);
}

TEST_P(EmulatedProbe, HaltedRamAgreesWithTheSimulatorThroughTheContext) {
  StartAndEnterMain();
  // Three turns of the loop, to bump each time.
  for (int turn = 0; turn < 3; ++turn) {
    ASSERT_EQ(host->Run({.Hardware = ref->Bump}), 0);
    ASSERT_EQ(host->WaitHalted(), ref->Bump);
    // The reference runs to the same arrival at bump each turn, so both hold the same state.
    ref->RunTo(ref->Bump);
  }
  const std::vector<uint8_t> ram = host->ReadRam();
  // The context answer: for PIC18, 2 bytes little-endian with the address in the low 12 bits (the
  // high bits carry the clock error, as the clock-error test shows). For PIC16, 3 bytes: W, then
  // the address low byte first.
  ASSERT_TRUE(host->Send({0x04, 0x00, 0x00, 0x10}, pic18 ? 2 : 3));
  const auto& d = host->Data();
  const uint32_t context = pic18 ? (d[0] | d[1] << 8) & 0xFFF : (d[1] | d[2] << 8);
  EXPECT_EQ(context, probe->Chip().ContextAddress());
  TSimulatorStepping& sim = *ref->Sim;
  // Three turns with counter incremented before each call give 3.
  EXPECT_EQ(ram[ref->Counter], 3);
  EXPECT_EQ(ram[ref->Counter], sim.GetRam(ref->Counter));
  EXPECT_EQ(ram[ref->Total], sim.GetRam(ref->Total));
  // The executive's own registers show its values; the program's are in the context.
  struct Saved {
    uint32_t Register, Offset;
  };
  // Pairs of a register address and its offset in the context: seven for PIC18 and three for
  // PIC16.
  const std::vector<Saved> saved =
      pic18 ? std::vector<Saved>{{0xFE8, 0}, {0xFD8, 1}, {0xFE0, 2}, {0xFE9, 3}, {0xFEA, 4}, {0xFFA, 5}, {0xFFB, 6}}
            : std::vector<Saved>{{3, 0}, {4, 1}, {10, 2}};
  for (const Saved& s : saved) EXPECT_EQ(ram[context + s.Offset], sim.GetRam(s.Register)) << s.Register;
  if (!pic18) {
    // On PIC16, W comes both as the context answer's first byte and at RAM 0x7F.
    EXPECT_EQ(d[0], static_cast<TPic16Simulator&>(sim).W());
    EXPECT_EQ(ram[0x7F], d[0]);
    EXPECT_NE(ram[4], sim.GetRam(4)) << "FSR shows the executive's value";
  }
  // Every other general-purpose byte agrees.
  const uint32_t end = pic18 ? 0x600 : 0x200;
  // Skipped: the 16 bytes of the context and, on PIC16, the first 0x20 bytes and byte 0x7F of
  // every 128-byte bank. PIC18 is compared from 0 to 0x5FF.
  for (uint32_t a = pic18 ? 0 : 0x20; a < end; ++a) {
    if ((a >= context && a < context + 16) || (!pic18 && (a % 128 < 0x20 || a % 128 == 0x7F))) continue;
    ASSERT_EQ(ram[a], sim.GetRam(a)) << "address " << a;
  }
}

TEST_P(EmulatedProbe, HostWritesReachTheChipOnTheNextRun) {
  StartAndEnterMain();
  ASSERT_EQ(host->Run({.Hardware = ref->Bump}), 0);
  ASSERT_EQ(host->WaitHalted(), ref->Bump);
  ASSERT_TRUE(host->Send({0x04, 0x00, 0x00, 0x10}, pic18 ? 2 : 3));
  const uint32_t context = pic18 ? (host->Data()[0] | host->Data()[1] << 8) & 0xFFF
                                 : (host->Data()[1] | host->Data()[2] << 8);
  // counter = 40, and a saved register (FSR / FSR0L) the loop never touches.
  const uint32_t fsr = context + (pic18 ? 3 : 1);
  // The 128-byte window that holds counter, so 0xA3 gives 0x80. The context byte may lie in
  // another window, so it is written separately.
  const uint32_t base = ref->Counter / 128 * 128;
  ASSERT_EQ(host->WriteRam(base, {{ref->Counter, 40}}), 0);
  ASSERT_EQ(host->WriteRam(fsr / 128 * 128, {{fsr, 0x5A}}), 0);
  EXPECT_EQ(host->ReadRam()[ref->Counter], 40);
  // One more turn: counter goes to 41 and total adds it.
  const uint8_t total = host->ReadRam()[ref->Total];
  ASSERT_EQ(host->Run({.Hardware = ref->Bump}), 0);
  ASSERT_EQ(host->WaitHalted(), ref->Bump);
  const std::vector<uint8_t> ram = host->ReadRam();
  EXPECT_EQ(ram[ref->Counter], 41);
  EXPECT_EQ(ram[ref->Total], uint8_t(total + 40));  // bump added the written value
  EXPECT_EQ(ram[fsr], 0x5A) << "restored on the run and saved again on the halt";
  // The simulator inside the probe holds the written value in the register itself, not only in the
  // context.
  EXPECT_EQ(probe->Chip().Simulator().GetRam(pic18 ? 0xFE9 : 4), 0x5A);

  // A block with a wrong checksum writes nothing.
  std::vector<uint8_t> block(256, 0);
  const uint32_t o = ref->Counter - base;
  block[9 * (o / 8)] = uint8_t(1 << o % 8);
  block[9 * (o / 8) + 1 + o % 8] = 99;
  ASSERT_TRUE(host->transport->WritePipe(block));
  // The checksum is sent as zero, which does not match this block's nonzero sum.
  ASSERT_TRUE(host->Send({0x04, 0x00, int((0x4000 + base) & 0xFF), int((0x4000 + base) >> 8), 0, 0}));
  EXPECT_NE(host->Result(), 0);
  // Counter still shows 41, not the 99 in the refused block.
  EXPECT_EQ(host->ReadRam()[ref->Counter], 41);
}

TEST_P(EmulatedProbe, CodeAndEepromPagesComeFromTheHexFile) {
  host->Start();
  TIntelHexImage hex;
  std::string error;
  ASSERT_TRUE(LoadIntelHexFile(Built(GetParam()).Hex, hex, error)) << error;
  if (!pic18) {
    // On PIC16, page 0x70 holds 128 words big-endian, each masked to 14 bits. A word the hex file
    // lacks reads as 0x3FFF.
    ASSERT_TRUE(host->Send({0x04, 0x00, 0x00, 0x70}, 256));
    for (uint32_t w = 0; w < 128; ++w) {
      const uint16_t word = host->Data()[2 * w] << 8 | host->Data()[2 * w + 1];
      ASSERT_EQ(word, hex.WordAt(w).value_or(0x3FFF) & 0x3FFF) << "word " << w;
    }
  } else {
    ASSERT_TRUE(host->Send({0x04, 0x00, 0x00, 0x70}, 256));
    // On PIC18 the page holds the hex file's bytes as they are.
    for (uint32_t a = 0; a < 256; ++a) ASSERT_EQ(host->Data()[a], hex.ByteAt(a)) << "byte " << a;
  }
  // EEPROM: erased, then one byte written.
  ASSERT_TRUE(host->Send({0x04, 0x5A, 0x10, 0x60}));
  EXPECT_EQ(host->Result(), 0);
  ASSERT_TRUE(host->Send({0x04, 0x00, 0x00, 0x50}, 256));
  for (uint32_t a = 0; a < 256; ++a) ASSERT_EQ(host->Data()[a], a == 0x10 ? 0x5A : 0xFF) << "byte " << a;
}

INSTANTIATE_TEST_SUITE_P(Devices, EmulatedProbe, ::testing::Values("P16F877A", "P18F452"));

// ---- PIC18F only ----

class EmulatedPic18Probe : public EmulatedProbe {};

TEST_P(EmulatedPic18Probe, ReturnStackHoldsTheCallsAndTheHaltedPc) {
  StartAndEnterMain();
  ASSERT_EQ(host->Run({.Hardware = ref->Bump}), 0);
  ASSERT_EQ(host->WaitHalted(), ref->Bump);
  // Byte 93 of the answer gives the stack depth, and entries are 3-byte word addresses, low byte
  // first.
  ASSERT_TRUE(host->Send({0x04, 0x00, 0x00, 0x20}, 94));
  const auto& d = host->Data();
  EXPECT_EQ(d[93], 2);  // main's call of bump, then the executive's entry
  EXPECT_EQ(d[0] | d[1] << 8 | d[2] << 16, int(ref->AfterCall / 2));
  EXPECT_EQ(d[3] | d[4] << 8 | d[5] << 16, int(ref->Bump / 2));
}

TEST_P(EmulatedPic18Probe, HardwareSlotPassCountLetsHitsGoBy) {
  StartAndEnterMain();
  // Slot A with pass count 2: the third arrival at bump stops.
  std::vector<uint8_t> slots = {0x04, 0x00, 0x00, 0x90, 4};
  const uint32_t word = ref->Bump / 2;
  // The first byte of slot A, 2 here, is the pass count. The rest is the bump word address with a
  // last byte of 0x00, as THost::Run writes it.
  const uint8_t a[4] = {2, uint8_t(word), uint8_t(word >> 8), 0x00};
  for (int i = 0; i < 4; ++i) slots.insert(slots.end(), {a[i], uint8_t(0xB6 + i)});
  for (int s = 0; s < 2; ++s)
    for (int i = 0; i < 4; ++i) slots.insert(slots.end(), {THost::kFree[i], uint8_t((s ? 0xAD : 0xB1) + i)});
  ASSERT_TRUE(host->Send(slots));
  const std::vector<uint8_t> block = host->Block({});
  ASSERT_TRUE(host->transport->WritePipe(block));
  const uint16_t sum = THost::Sum(block);
  // The run packet is sent raw: one breakpoint, a zero, mode 1, a 1, the no-address stop 0x1FFFFE
  // low byte first, and the checksum.
  ASSERT_TRUE(host->Send({0x04, 0x00, 0x00, 0x80, 1, 0, 1, 1, 0xFE, 0xFF, 0x1F, sum & 0xFF, sum >> 8}));
  ASSERT_EQ(host->Result(), 0);
  ASSERT_EQ(host->WaitHalted(), ref->Bump);
  // Counter grows before each call, so the third arrival at bump leaves it at 3.
  EXPECT_EQ(host->ReadRam()[ref->Counter], 3);
}

INSTANTIATE_TEST_SUITE_P(Devices, EmulatedPic18Probe, ::testing::Values("P18F452"));

// ---- PIC18FJ ----

TEST(EmulatedPic18FJProbe, RunsThroughTheDebugImageAndStepsOut) {
  const std::string device = "P18F25J10";
  const TBuilt& b = Built(device);
  std::string error;
  std::unique_ptr<TEmulatedIcdProbe> probe = MakeEmulatedIcdProbe(b.Hex, device, error, b.Defs);
  ASSERT_TRUE(probe) << error;
  // The reference loads this device's own memory map instead of the PIC18F default.
  TReference ref(b, true, device);
  THost host(*probe, kIcdFamilyPic18FJ);
  ASSERT_TRUE(host.transport->OpenDevice());
  EXPECT_TRUE(host.transport->ReadDeviceInfo("Harken18 prog"));
  ASSERT_TRUE(host.Send({0x10}, 128));
  EXPECT_GT(uint32_t(host.Data()[0] << 24 | host.Data()[1] << 16 | host.Data()[2] << 8 | host.Data()[3]), 0x0107090Eu);
  ASSERT_TRUE(host.Send({0x01, 0x01}));
  // The state byte (step out available) and the clock check, as status bytes after the result.
  TIcdFamilyAnswers& answers = host.transport->Answers(kIcdFamilyPic18FJ);
  // The second argument of 2 asks for two status bytes; Status[1] is the state byte.
  ASSERT_TRUE(host.Send({0x04, 0x0F}, 0, 2));
  EXPECT_GT(answers.Status.at(1), 0);
  ASSERT_TRUE(host.Send({0x04, 0x00}, 0, 6));
  EXPECT_EQ(answers.Status.at(1), 0);
  EXPECT_NE(answers.Status.at(2) | answers.Status.at(3) | answers.Status.at(4) | answers.Status.at(5), 0);

  // A run opens, slot A of the image (offset 22) is written at bump, then the run packet.
  auto run = [&](std::vector<uint8_t> open, int mode, bool single, std::optional<uint32_t> slotA) {
    ASSERT_TRUE(host.Send(open));
    ASSERT_TRUE(host.Send({0x04, 0x04, 0x0F, 0xA0}, 64));
    std::array<uint8_t, 64> image;
    std::copy_n(host.Data().begin(), 64, image.begin());
    const uint32_t word = slotA ? *slotA / 2 : 0xFFFF;
    const uint8_t slot[4] = {0, uint8_t(word), uint8_t(word >> 8), uint8_t(slotA ? 0x00 : 0x0F)};
    std::copy_n(slot, 4, image.begin() + 22);
    std::vector<uint8_t> block(256, 0);
    std::copy_n(image.begin() + 7, 19, block.begin());
    ASSERT_TRUE(host.transport->WritePipe(block));
    const uint16_t imageSum = THost::Sum(block);
    ASSERT_TRUE(host.Send({0x04, 0x05, imageSum & 0xFF, imageSum >> 8, 0x0F, 0xA7, 19}));
    ASSERT_EQ(host.Result(), 0);
    const std::vector<uint8_t> table = host.Block({});
    ASSERT_TRUE(host.transport->WritePipe(table));
    const uint16_t sum = THost::Sum(table);
    // 8 for single steps and 6 otherwise, the breakpoint count 1 only when slot A is set, then the
    // mode, a 3, the no-address stop and the checksum.
    ASSERT_TRUE(host.Send({0x04, single ? 8 : 6, slotA ? 1 : 0, 0, mode, 3, 0xFE, 0xFF, 0x1F, sum & 0xFF, sum >> 8}));
    ASSERT_EQ(host.Result(), 0);
  };
  auto haltedAt = [&]() -> std::optional<uint32_t> {
    for (int i = 0; i < 50; ++i) {
      EXPECT_TRUE(host.Send({0x05}, 8));
      const auto& d = host.Data();
      // The 18FJ status answer carries the PC word address in bytes 4 to 6, doubled to the
      // simulator's byte address.
      if (d[0] & 2) return uint32_t(d[4] | d[5] << 8 | d[6] << 16) * 2;
    }
    return std::nullopt;
  };
  run({0x03, 0x01}, 1, false, std::nullopt);  // the step after a start: one instruction
  EXPECT_EQ(haltedAt(), ref.Sim->PC);
  for (int turn = 0; turn < 2; ++turn) {
    // Two runs to bump's slot A breakpoint: counter is 2 afterwards.
    run({0x04, 0x0A, 0x00}, 1, false, ref.Bump);
    ASSERT_EQ(haltedAt(), ref.Bump);
  }

  // Stack (big-endian word addresses) and context address, then RAM from the context on.
  ASSERT_TRUE(host.Send({0x04, 0x0C}, 96));
  const auto& d = host.Data();
  EXPECT_EQ(d[93], 2);
  EXPECT_EQ(uint32_t(d[0] << 16 | d[1] << 8 | d[2]), ref.AfterCall / 2);
  EXPECT_EQ(uint32_t(d[94] << 8 | d[95]), probe->Chip().ContextAddress());
  // A RAM read of one byte at counter's address, sent high byte first; after two turns it holds 2.
  ASSERT_TRUE(host.Send({0x04, 0x02, int(ref.Counter >> 8), int(ref.Counter & 0xFF), 1}, 1));
  EXPECT_EQ(host.Data()[0], 2);

  // A run of dirty bytes: counter = 9; stepping out of bump returns after the call with it.
  std::vector<uint8_t> runs(256, 0);
  // A run gives its address high byte first, then its length of 1, then the byte 9.
  runs[0] = uint8_t(ref.Counter >> 8), runs[1] = uint8_t(ref.Counter), runs[2] = 1, runs[3] = 9;
  ASSERT_TRUE(host.transport->WritePipe(runs));
  const uint16_t sum = THost::Sum(runs);
  ASSERT_TRUE(host.Send({0x04, 0x03, sum & 0xFF, sum >> 8}));
  ASSERT_EQ(host.Result(), 0);
  // Mode 16 with single steps and the 0x01 open packet steps out of bump, halting right after the
  // call.
  run({0x04, 0x0A, 0x01}, 16, true, std::nullopt);
  EXPECT_EQ(haltedAt(), ref.AfterCall);
  ASSERT_TRUE(host.Send({0x04, 0x02, int(ref.Counter >> 8), int(ref.Counter & 0xFF), 1}, 1));
  // The written 9 is still there, because stepping out stops before the loop increments counter
  // again.
  EXPECT_EQ(host.Data()[0], 9);
}

// ---- faults ----

struct TFaultCase {
  // The arrange part changes the probe before the host exists; the check part then drives the
  // host.
  const char* what;
  std::function<void(TEmulatedIcdProbe&)> arrange;
  std::function<void(THost&)> check;
};

class EmulatedProbeFaults : public ::testing::TestWithParam<TFaultCase> {};

const std::string kCannot = TUsbTransport::kCannotCommunicate;
const std::string kDriverCall = TUsbTransport::kDriverCallError;

const TFaultCase kFaults[] = {
    {"no device listed", [](TEmulatedIcdProbe& p) { p.Faults.NoDevice = true; },
     [](THost& h) {
       EXPECT_TRUE(h.transport->Devices().empty());
       EXPECT_FALSE(h.transport->OpenDevice());
     }},
    {"open fails", [](TEmulatedIcdProbe& p) { p.Faults.OpenFails = true; },
     [](THost& h) {
       EXPECT_FALSE(h.transport->OpenDevice());
       ASSERT_FALSE(h.errors.empty());
       // The open error is the cannot-communicate text, then "1", a line break, and the probe's
       // in-use text.
       EXPECT_EQ(h.errors.back(), kCannot + "1\r\n" + TEmulatedIcdProbe::kInUse);
     }},
    {"unit is not the expected programmer", [](TEmulatedIcdProbe& p) { p.Faults.IdentityText = "Other prog"; },
     [](THost& h) {
       ASSERT_TRUE(h.transport->OpenDevice());
       EXPECT_FALSE(h.transport->ReadDeviceInfo("QUENDRIX prog"));
       ASSERT_TRUE(h.transport->ReadFirmwareId());
       EXPECT_EQ(h.transport->FirmwareName(), "Other prog");
     }},
    {"old firmware", [](TEmulatedIcdProbe& p) { p.Faults.FirmwareVersion = 0x0706070E; },
     [](THost& h) {
       ASSERT_TRUE(h.transport->OpenDevice());
       ASSERT_TRUE(h.transport->ReadFirmwareId());
       EXPECT_EQ(h.transport->FirmwareVersion(), 0x0706070Eu);
     }},
    {"old ICD firmware", [](TEmulatedIcdProbe& p) { p.Executive().IcdVersion = 0x0106070E; },
     [](THost& h) {
       ASSERT_TRUE(h.transport->OpenDevice());
       ASSERT_TRUE(h.Send({0x10}, 128));
       const auto& d = h.Data();
       EXPECT_EQ(uint32_t(d[0] << 24 | d[1] << 16 | d[2] << 8 | d[3]), 0x0106070Eu);
     }},
    {"transfer error on a RAM page read",
     [](TEmulatedIcdProbe& p) { p.Faults.FailPacket = {0x04, 0x00, 0x00, 0x30}; },
     [](THost& h) {
       h.Start();
       EXPECT_FALSE(h.Send({0x04, 0x00, 0x00, 0x30}, 256));
       ASSERT_FALSE(h.errors.empty());
       EXPECT_EQ(h.errors.back(), kDriverCall + "\r\n" + TEmulatedIcdProbe::kTransferError);
       // Only once: the next read goes through.
       EXPECT_TRUE(h.Send({0x04, 0x00, 0x00, 0x30}, 256));
       EXPECT_EQ(h.Result(), 0);
     }},
    {"run refused with a nonzero result",
     [](TEmulatedIcdProbe& p) {
       // This prefix matches the PIC16 run packet, and its result becomes 7.
       p.Faults.FailPacket = {0x04};
       p.Faults.FailResult = 7;
     },
     [](THost& h) {
       ASSERT_TRUE(h.transport->OpenDevice());
       ASSERT_TRUE(h.Send({0x01, 0x01}));
       EXPECT_EQ(h.Run({}), 7);
       EXPECT_TRUE(h.WaitHalted(1).has_value());
     }},
    {"unit disappears mid-session",
     [](TEmulatedIcdProbe& p) { p.Faults.DisappearAfterPackets = 2; },
     [](THost& h) {
       // Start sends the first packet.
       h.Start();  // the first packet
       EXPECT_FALSE(h.Send({0x05}, 4));  // the second is sent, its answer never comes
       ASSERT_FALSE(h.errors.empty());
       EXPECT_NE(h.errors.back().find(TEmulatedIcdProbe::kGone), std::string::npos);
       // Later packets fail too, and the next event round lists no device.
       EXPECT_FALSE(h.Send({0x05}, 4));
       h.transport->ProcessEvents();
       EXPECT_TRUE(h.transport->Devices().empty());
     }},
};

TEST_P(EmulatedProbeFaults, ReachTheHostAsTheHardwareWould) {
  const TBuilt& b = Built("P16F877A");
  std::string error;
  std::unique_ptr<TEmulatedIcdProbe> probe = MakeEmulatedIcdProbe(b.Hex, "P16F877A", error, b.Defs);
  ASSERT_TRUE(probe) << error;
  // The fault is set before THost is built, because the constructor already runs transport events.
  GetParam().arrange(*probe);
  THost host(*probe, kIcdFamilyPic16F);
  GetParam().check(host);
}

INSTANTIATE_TEST_SUITE_P(Cases, EmulatedProbeFaults, ::testing::ValuesIn(kFaults),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so every
                           // other character becomes '_'.
                           std::string name = info.param.what;
                           for (char& c : name)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });

TEST(EmulatedPic18ProbeFaults, ClockErrorSetsTheHighBitsOfTheContextWord) {
  const TBuilt& b = Built("P18F452");
  std::string error;
  std::unique_ptr<TEmulatedIcdProbe> probe = MakeEmulatedIcdProbe(b.Hex, "P18F452", error, b.Defs);
  ASSERT_TRUE(probe) << error;
  THost host(*probe, kIcdFamilyPic18F);
  host.Start();
  for (bool clockError : {false, true}) {
    // The flag is switched between reads, so both context words come from the same halted chip.
    probe->Executive().ClockError = clockError;
    ASSERT_TRUE(host.Send({0x04, 0x00, 0x00, 0x10}, 2));
    const uint16_t word = host.Data()[0] | host.Data()[1] << 8;
    // Only the top four bits of the word change, and the address in the low 12 bits stays the
    // same.
    EXPECT_EQ((word & 0xF000) != 0, clockError);
    EXPECT_EQ(word & 0xFFFu, probe->Chip().ContextAddress());
  }
}

TEST(EmulatedProbeLoading, EepromStartsAsTheHexFileGivesIt) {
  // PIC16: one EEPROM byte per word from 0x4200; PIC18: bytes from 0xF00000.
  struct Case {
    const char* device;
    std::string hex;
  } cases[] = {
      {"P16F877A", ":020000000028D6\n:04420000AB00CD0042\n:00000001FF\n"},
      {"P18F452", ":0400000000EF00F01D\n:0200000400F00A\n:02000000ABCD86\n:00000001FF\n"},
  };
  test::TBuildTestFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    const std::string hex = dir.Write(std::string(c.device) + ".hex", c.hex);
    std::string error;
    std::unique_ptr<TEmulatedIcdChip> chip =
        TEmulatedIcdChip::Load(hex, c.device, error, std::string(DEDAVI_PROGRAM_DIR) + "/Defs/");
    ASSERT_TRUE(chip) << error;
    // Both hex files give 256 bytes of EEPROM: the first two bytes come from the file and the rest
    // read as erased.
    ASSERT_EQ(chip->EepromSize(), 256u);
    EXPECT_EQ(chip->Eeprom(0), 0xAB);
    EXPECT_EQ(chip->Eeprom(1), 0xCD);
    EXPECT_EQ(chip->Eeprom(2), 0xFF);
  }
}

TEST(EmulatedProbeLoading, UnreadableProgramsAreNamed) {
  test::TBuildTestFolder dir;
  std::string error;
  EXPECT_FALSE(MakeEmulatedIcdProbe(dir.Path("missing.hex"), "P16F877A", error, dir.Root));
  // A missing file's error names the file.
  EXPECT_NE(error.find("missing.hex"), std::string::npos) << error;
  dir.Write("bad.hex", ":10000000ZZ\n");
  EXPECT_FALSE(MakeEmulatedIcdProbe(dir.Path("bad.hex"), "P16F877A", error, dir.Root));
  // A malformed record's error names its line.
  EXPECT_NE(error.find("line 1"), std::string::npos) << error;
  dir.Write("config.hex", ":02400E00FF377A\n:00000001FF\n");  // a configuration word and no code
  EXPECT_FALSE(MakeEmulatedIcdProbe(dir.Path("config.hex"), "P16F877A", error, dir.Root));
  // A file with no program code is refused, and the error says so.
  EXPECT_NE(error.find("holds no code"), std::string::npos) << error;
}

}  // namespace
}  // namespace dedavi
