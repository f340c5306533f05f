// In-circuit debugging: the halt-to-refreshed-view cycle on the emulated unit, through the real
// link, PIC16F driver and USB transport: the status poll that finds the halt, the RAM read of
// all banks, and the watch refresh (every variable's value). The example Blink is built with
// "dedavic build --icd" and stopped at the top of its main loop again and again.
//
// Only our own time counts: the waits the protocol prescribes (0.25 s after a halt, and so on)
// are skipped by a clock that jumps over them, so a cycle's time is the work of the debugger,
// the driver, the transport and the emulated unit. Target: under 50 ms per cycle.
//
//   build/bin/bench_icd_halt [cycles]   (default 50)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "icd/EmulatedIcdProbe.h"
#include "icd/Form_Dbg.h"
#include "icd/IcdDebuggerFactory.h"
#include "icd/IcdSession.h"
#include "icd/UsbTransport.h"
#include "project/ProgramFolder.h"
#include "project/ProjectFile.h"
#include "project/ProjectInfo.h"
#include "project/UserPrompt.h"

namespace fs = std::filesystem;
using namespace dedavi;

namespace {

constexpr double kTargetMs = 50;

int64_t RealMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int cycles = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
  const fs::path dir = fs::temp_directory_path() / "dedavi-bench-icd";
  fs::remove_all(dir);
  fs::create_directories(dir);
  for (const char* f : {"Blink.c", "Blink.raz"}) fs::copy_file(fs::path(DEDAVI_EXAMPLES) / "blink" / f, dir / f);
  const std::string raz = (dir / "Blink.raz").string();
  const std::string build = std::string("\"") + DEDAVI_CLI_PATH + "\" build \"" + raz + "\" --icd > /dev/null";
  if (std::system(build.c_str()) != 0) {
    std::fprintf(stderr, "bench_icd_halt: the ICD build of %s failed\n", raz.c_str());
    return 1;
  }

  TDefaultAnswerPrompt prompt;
  TProjectInfo project;
  ReadProjectFile(project, raz, ProgramFolder(), prompt);
  std::string error;
  std::unique_ptr<TEmulatedIcdProbe> probe = MakeEmulatedIcdProbe(project.HexFileName, project.DeviceName, error);
  if (!probe) {
    std::fprintf(stderr, "bench_icd_halt: %s\n", error.c_str());
    return 1;
  }
  int64_t skipped = 0;
  TIcdHost host;
  host.NowMs = [&] { return RealMs() + skipped; };
  host.ProcessEvents = [&](int maxWaitMs) {
    probe->ProcessEvents(0);
    skipped += std::max(maxWaitMs, 1);
  };
  TUsbTransport transport(*probe, host);
  transport.Enumerate();
  transport.SelectDevice(0);
  TDeviceDatabase database;
  database.Load(ProgramFolder() + "Defs");
  TForm_Dbg link(transport, database, MakeIcdFamilyDriver);
  TIcdSession session(link, project, prompt);
  TBreakpointList breakpoints;
  session.Breakpoints = &breakpoints;
  if (!session.Start()) {
    std::fprintf(stderr, "bench_icd_halt: in-circuit debugging did not start: %s\n",
                 prompt.Shown.empty() ? "" : prompt.Shown.back().c_str());
    return 1;
  }
  TAbstractDebuger& d = *session.Debugger();
  while (d.Running) link.Poll();
  breakpoints.AddRow({"Blink.c", "68", 68});

  uint32_t checksum = 0;
  std::vector<double> times;
  for (int i = 0; i < cycles; ++i) {
    session.Execute(TDebugCommand::RunPause);
    link.Poll();  // the run packet
    while (probe->Chip().Running()) probe->ProcessEvents(0);

    const auto t0 = std::chrono::steady_clock::now();
    link.Poll();  // the status poll finds the halt; the halt handling reads RAM
    for (const auto& [key, w] : d.Variables)
      if (std::optional<uint32_t> a = WatchAddressNow(d, *w)) checksum += ReadWatchValue(d, *w, *a);
    const auto t1 = std::chrono::steady_clock::now();
    if (d.Running || d.CurrentLine != 68) {
      std::fprintf(stderr, "bench_icd_halt: cycle %d did not stop at Blink.c:68 (line %d)\n", i, d.CurrentLine);
      return 1;
    }
    times.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  session.Stop();

  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  std::printf("halt to refreshed view, %d cycles, %zu variables: median %.3f ms, max %.3f ms (target < %.0f ms)%s\n",
              cycles, d.Variables.size(), median, times.back(), kTargetMs, median < kTargetMs ? "" : "  TOO SLOW");
  std::printf("(watch checksum %u)\n", checksum);
  fs::remove_all(dir);
  return median < kTargetMs ? 0 : 2;
}
