#pragma once
// What the window decides before the in-circuit debugger may start, and the words for the
// ways a start fails: the debugger choice and probe from the settings, the checks that the
// chip holds the current build, and the texts of the start's results.

#include <cstdint>
#include <optional>
#include <string>

namespace dedavi {
class TIniFile;
class TProjectInfo;
}  // namespace dedavi

namespace dedavi::ide {

inline constexpr const char* kIcdSection = "TavraICD";
inline constexpr int kIcdBreakpointsPerEditor = 16;

enum class TDebuggerKind { Simulator, InCircuit };
// Where the in-circuit debugger finds its chip: the hardware on USB, or the emulated probe that
// runs the simulator as the chip (for trying the debugger without hardware, and for tests).
enum class TIcdProbe { Usb, Emulated };

TDebuggerKind ReadDebuggerKind(const TIniFile& settings);
void WriteDebuggerKind(TIniFile& settings, TDebuggerKind kind);
// [TavraICD] Probe=emulated, or DEDAVI_ICD_PROBE=emulated in the environment, which wins.
TIcdProbe ReadIcdProbe(const TIniFile& settings);

// The chip was last programmed with this file, whose time was then this (seconds).
struct TProgrammedFile {
  std::string Path;
  int64_t Time = 0;
};
TProgrammedFile ReadProgrammedFile(const TIniFile& settings);
// Records `hexFile` and its present file time as what the chip holds.
void WriteProgrammedFile(TIniFile& settings, const std::string& hexFile);
// The file's modification time in whole seconds, 0 when it has none.
int64_t FileTimeSeconds(const std::string& path);

// The warning that stops a start before anything else happens, or nothing: no debug
// information, or a chip that holds another file or an older build of it.
std::optional<std::string> InCircuitStartRefusal(const TProjectInfo& project, const TProgrammedFile& programmed);
// The error for a start that did not return 0.
std::string InCircuitStartFailure(int result);

}  // namespace dedavi::ide
