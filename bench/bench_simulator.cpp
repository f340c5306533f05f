// Each simulator against gpsim on a compute-heavy program of its family: for the PIC16 an 8x8
// shift-and-add multiply, 16-bit sums, a computed-jump table, bank switching and indirect reads;
// for the PIC18 the hardware multiplier, 16-bit sums with carry, relative calls, stores through
// a post-incremented pointer, banked registers and a counted shift loop (clearing the watchdog,
// which gpsim runs and which would reset the chip). No delay loops, which
// the simulators would shortcut, and no table reads, for which gpsim counts one cycle too few.
// Both run the same number of instruction cycles; speeds are CPU time (the machine is shared,
// wall time is noise), gpsim's start-up is measured with a short run and taken off. Prints
// simulated instructions per second of each and the ratio, also for our run with a breakpoint
// set that is never reached. A third run has the PIC16 with its peripherals busy, as firmware
// keeps them: timer 0 interrupting every 2048 cycles, timer 2 every 1000, timer 1 every 65536,
// and the USART sending at 9600 baud from 4 MHz whenever TXREG is free.
//
//   build-bench/bin/bench_simulator [cycles]        (default 50000000, for each family)

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "debug/Breakpoints.h"
#include "debug/Pic16Simulator.h"
#include "debug/Pic18Simulator.h"
#include "debug/peripherals/DeviceRegisterFile.h"
#include "debug/peripherals/PeripheralBus.h"
#include "project/ChildProcess.h"

extern char** environ;

namespace {

using namespace dedavi;
namespace fs = std::filesystem;

const char kProgram[] = R"(	processor p16f877a
	__config 0x3F3A
	org 0
	goto start
lookup
	andlw 7
	addwf 0x02,F
	retlw 1
	retlw 2
	retlw 3
	retlw 5
	retlw 8
	retlw 13
	retlw 21
	retlw 34
start
	clrf 0x20
loop
	movf 0x20,W
	movwf 0x30
	movlw 0x5A
	movwf 0x31
	clrf 0x32
	clrf 0x33
	movlw 8
	movwf 0x34
mul
	rrf 0x31,F
	btfss 0x03,0
	goto noadd
	movf 0x30,W
	addwf 0x33,F
noadd
	rrf 0x33,F
	rrf 0x32,F
	decfsz 0x34,F
	goto mul
	movf 0x32,W
	addwf 0x40,F
	btfsc 0x03,0
	incf 0x41,F
	movf 0x33,W
	addwf 0x41,F
	movf 0x20,W
	call lookup
	xorwf 0x42,F
	bsf 0x03,5
	movwf 0x20
	bcf 0x03,5
	incf 0x20,F
	swapf 0x42,W
	movwf 0x43
	movlw 0x50
	movwf 0x04
	movf 0x00,W
	addwf 0x44,F
	goto loop
	end
)";

const char kPic18Program[] = R"(	processor p18f452
	org 0
	goto start
	org 0x40
mix
	xorlw 0x5A
	rlncf 0xE8, 0, 0
	addlw 3
	return 0
start
	lfsr 0, 0x100
	movlb 2
	clrf 0x20, 0
loop
	clrwdt
	movf 0x20, 0, 0
	mulwf 0x21, 0
	movf 0xF3, 0, 0
	addwf 0x30, 1, 0
	movf 0xF4, 0, 0
	addwfc 0x31, 1, 0
	movf 0x20, 0, 0
	rcall mix
	movwf 0xEE, 0
	btfsc 0xEA, 1, 0
	lfsr 0, 0x100
	movf 0x20, 0, 0
	addwf 0x40, 1, 1
	btfsc 0xD8, 0, 0
	incf 0x41, 1, 1
	swapf 0x42, 1, 1
	comf 0x43, 1, 1
	movlw 8
	movwf 0x22, 0
inner
	rlcf 0x23, 1, 0
	rrcf 0x24, 1, 0
	decf 0x22, 1, 0
	bnz inner
	incf 0x21, 1, 0
	incf 0x20, 1, 0
	bra loop
	end
)";

const char kPeripheralProgram[] = R"(	processor p16f877a
	__config 0x3F3A
	org 0
	goto start
	org 4
	movwf 0x70
	swapf 0x03,W
	movwf 0x71
	bcf 0x0B,2
	bcf 0x0C,0
	bcf 0x0C,1
	incf 0x72,F
	swapf 0x71,W
	movwf 0x03
	swapf 0x70,F
	swapf 0x70,W
	retfie
start
	bsf 0x03,5
	movlw 0x02
	movwf 0x81
	movlw 0x03
	movwf 0x8C
	movlw 249
	movwf 0x92
	movlw 0x24
	movwf 0x98
	movlw 25
	movwf 0x99
	bcf 0x03,5
	movlw 0x90
	movwf 0x18
	movlw 0x01
	movwf 0x10
	movlw 0x05
	movwf 0x12
	movlw 0xE0
	movwf 0x0B
loop
	movf 0x20,W
	addwf 0x21,F
	incf 0x20,F
	rlf 0x22,F
	btfss 0x0C,4
	goto loop
	movf 0x20,W
	movwf 0x19
	goto loop
	end
)";

// Program words from an Intel HEX file (program memory only).
std::map<unsigned, std::uint16_t> ReadHex(const std::string& path) {
  std::map<unsigned, std::uint16_t> words;
  std::ifstream in(path);
  unsigned upper = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.size() < 11 || line[0] != ':') continue;
    auto byte = [&](size_t i) { return static_cast<unsigned>(std::stoul(line.substr(1 + 2 * i, 2), nullptr, 16)); };
    const unsigned count = byte(0), addr = byte(1) << 8 | byte(2);
    if (byte(3) == 4) upper = byte(4) << 8 | byte(5);
    if (byte(3) != 0) continue;
    for (unsigned i = 0; i + 1 < count; i += 2)
      if ((upper << 16) + addr + i < 0x8000) words[((upper << 16) + addr + i) / 2] = static_cast<std::uint16_t>(byte(4 + i) | byte(5 + i) << 8);
  }
  return words;
}

std::string Hex4(std::uint16_t w) {
  char code[8];
  std::snprintf(code, sizeof code, "%04X", w);
  return code;
}

// Records as the debug-information loader leaves them (index = word; a PIC18 two-word
// instruction holds both words).
std::vector<TCodeRecord> RecordsOf(const std::map<unsigned, std::uint16_t>& words, bool pic18) {
  std::vector<TCodeRecord> records(words.empty() ? 0 : words.rbegin()->first + 1);
  auto word = [&](size_t i) {
    auto it = words.find(static_cast<unsigned>(i));
    return it == words.end() ? std::uint16_t{0} : it->second;
  };
  for (size_t pc = 0; pc < records.size(); ++pc) {
    const std::uint16_t w = word(pc);
    records[pc].Kind = 210;
    records[pc].Address = static_cast<int>(pic18 ? 2 * pc : pc);
    records[pc].Line = static_cast<int>(pc) + 1;
    records[pc].Opcode = pic18 ? Pic18Decode(w) : Pic16Decode(w);
    records[pc].CodeWord = Hex4(w);
    if (pic18 && IsPic18TwoWord(records[pc].Opcode) && pc + 1 < records.size()) {
      records[pc].CodeWord += "\t" + Hex4(word(pc + 1));
      records[pc + 1].Line = records[pc].Line;
      records[pc + 1].CodeWord = Hex4(word(pc + 1));
      records[pc + 1].Address = static_cast<int>(2 * (pc + 1));
      ++pc;
    }
  }
  return records;
}

double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Runs a tool with its output discarded; the CPU seconds it used, or a negative number.
double ChildCpuSeconds(const std::vector<std::string>& argv) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return -1;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double GpsimSeconds(const fs::path& dir, const std::string& processor, const std::string& hex, std::uint64_t cycles) {
  const std::string script = (dir / "run.stc").string();
  std::ofstream(script) << "break c " << cycles << "\nrun\nquit\n";
  return ChildCpuSeconds({"gpsim", "-i", "-p", processor, hex, "-c", script});
}

struct TOurRun {
  double Seconds = 0;
  std::uint64_t Instructions = 0;
  std::uint64_t Cycles = 0;
};

// Runs the program the way the debugger's "Run" does: RunPause in chunks until the cycle limit.
// `breakpoints`: the rows of the breakpoints window, or none.
// `device`: simulate that device's peripherals too; empty: the core alone.
template <typename TSimulator, typename TLayout>
TOurRun RunOurs(const std::vector<TCodeRecord>& records, std::uint64_t cycles, IBreakpointView* breakpoints,
                const std::string& device) {
  TSimulator sim(TLayout{});
  sim.Records = records;
  sim.FileNames = {"prog.asm"};
  sim.SetBreakpointView(breakpoints);
  sim.ProgramLoaded();
  if (!device.empty()) {
    TDeviceRegisterFile registers;
    if (!registers.LoadFromFile(std::string(DEDAVI_DEFS_DIR) + "/" + device + ".c"))
      std::fprintf(stderr, "bench_simulator: no device definition for %s\n", device.c_str());
    sim.AttachPeripherals(std::make_unique<TPeripheralBus>(ChipVariantOf(registers, device.starts_with("P18"))));
  }
  sim.Start();
  sim.Running = true;
  sim.CycleLimit = cycles;
  std::uint64_t instructions = 0;
  const double start = CpuSeconds();
  while (sim.RunPause() == 1) instructions += TSimulator::kRunChunk + 1;
  TOurRun run;
  run.Seconds = CpuSeconds() - start;
  run.Cycles = sim.Cycles;
  run.Instructions = instructions;  // whole chunks only; the last short one is left out
  return run;
}

struct TBenchFamily {
  const char* Title;
  const char* Processor;
  const char* Source;
  bool Pic18;
  double Target;  // the speed asked of us, in times gpsim's
  const char* PeripheralDevice = "";  // with that device's peripherals
};

// Prints one family's comparison; false when it could not be made.
bool Compare(const TBenchFamily& family, std::uint64_t cycles, const fs::path& dir) {
  std::printf("== %s (%s)\n", family.Title, family.Processor);
  const std::string asmFile = (dir / "prog.asm").string(), hex = (dir / "prog.hex").string();
  std::ofstream(asmFile) << family.Source;
  if (ChildCpuSeconds({"gpasm", "-p", family.Processor, "-o", hex, asmFile}) < 0) {
    std::fprintf(stderr, "bench_simulator: gpasm failed\n");
    return false;
  }
  const std::vector<TCodeRecord> records = RecordsOf(ReadHex(hex), family.Pic18);

  // Best of three for each, to keep the shared machine's noise out.
  auto bestOfThree = [&](IBreakpointView* breakpoints) {
    TOurRun best;
    for (int i = 0; i < 3; ++i) {
      TOurRun r = family.Pic18
                      ? RunOurs<TPic18Simulator, TPic18MemoryLayout>(records, cycles, breakpoints, family.PeripheralDevice)
                      : RunOurs<TPic16Simulator, TPic16MemoryLayout>(records, cycles, breakpoints, family.PeripheralDevice);
      if (i == 0 || r.Seconds < best.Seconds) best = r;
    }
    return best;
  };
  const TOurRun ours = bestOfThree(nullptr);
  const double instructionsPerCycle = static_cast<double>(ours.Instructions) / static_cast<double>(ours.Cycles);
  const double ourRate = static_cast<double>(ours.Instructions) / ours.Seconds;
  std::printf("program: %zu words, %.3f instructions per cycle\n", records.size(), instructionsPerCycle);
  std::printf("dedavi : %llu cycles in %.3f s CPU, %.1f M instructions/s\n",
              static_cast<unsigned long long>(ours.Cycles), ours.Seconds, ourRate / 1e6);
  // The same run with a breakpoint set on a line the program never reaches.
  TBreakpointList breakpoints;
  breakpoints.Rows.push_back({"prog.asm", "100000", 100000});
  const TOurRun watched = bestOfThree(&breakpoints);
  const double watchedRate = static_cast<double>(watched.Instructions) / watched.Seconds;
  std::printf("         with a breakpoint set: %.3f s CPU, %.1f M instructions/s\n", watched.Seconds, watchedRate / 1e6);

  if (FindOnPath("gpsim").empty()) {
    std::printf("gpsim  : not installed, no comparison\n");
    return true;
  }
  double startup = 1e9, full = 1e9;
  for (int i = 0; i < 3; ++i) {
    startup = std::min(startup, GpsimSeconds(dir, family.Processor, hex, 100));
    full = std::min(full, GpsimSeconds(dir, family.Processor, hex, cycles));
  }
  if (startup < 0 || full < 0 || full <= startup) {
    std::printf("gpsim  : did not run\n");
    return false;
  }
  const double gpsimRate = static_cast<double>(cycles) * instructionsPerCycle / (full - startup);
  std::printf("gpsim  : %llu cycles in %.3f s CPU (start-up %.3f s taken off), %.1f M instructions/s\n",
              static_cast<unsigned long long>(cycles), full, startup, gpsimRate / 1e6);
  std::printf("ratio  : %.2fx gpsim, %.2fx with a breakpoint set (target %.0fx)\n", ourRate / gpsimRate,
              watchedRate / gpsimRate, family.Target);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::uint64_t cycles = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 50000000;
  if (FindOnPath("gpasm").empty()) {
    std::fprintf(stderr, "bench_simulator: gpasm is needed to assemble the programs\n");
    return 1;
  }
  const fs::path dir = fs::temp_directory_path() / ("bench_simulator_" + std::to_string(getpid()));
  fs::create_directories(dir);
  const TBenchFamily families[] = {{"PIC16 simulator", "p16f877a", kProgram, false, 3},
                              {"PIC18 simulator", "p18f452", kPic18Program, true, 5},
                              {"PIC16 simulator, timers and USART active", "p16f877a", kPeripheralProgram, false, 3,
                               "P16F877A"}};
  bool ok = true;
  for (const TBenchFamily& family : families) ok = Compare(family, cycles, dir) && ok;
  fs::remove_all(dir);
  return ok ? 0 : 1;
}
