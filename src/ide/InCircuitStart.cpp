/*
 * Reads the debugger choice, the probe and the last programmed HEX file from the INI settings, and
 * records a new programmed file with its modification time. Before an in-circuit start,
 * InCircuitStartRefusal compares the project's debug and HEX files with that record.
 * InCircuitStartFailure turns a start's non-zero result into its message.
 */
#include "ide/InCircuitStart.h"

#include <QFileInfo>

#include <cstdlib>

#include "debug/RunController.h"
#include "icd/IcdSession.h"
#include "project/IniFile.h"
#include "project/Paths.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"

namespace dedavi::ide {

namespace {
// The keys the programmer command writes when it hands the HEX file to the chip.
constexpr const char* kMainSection = "frmMain";
constexpr const char* kProgrammedKey = "Last_Programmed";
constexpr const char* kProgrammedTimeKey = "Last_Programmed_Time";

bool SameFile(const std::string& a, const std::string& b) {
  // Equal strings match at once; otherwise both paths are made absolute against the working
  // directory, so "a.hex" matches "/work/a.hex" when the working directory is /work.
  if (a == b) return true;
  const QFileInfo fa(QString::fromStdString(a)), fb(QString::fromStdString(b));
  return fa.absoluteFilePath() == fb.absoluteFilePath();
}
}  // namespace

TDebuggerKind ReadDebuggerKind(const TIniFile& settings) {
  // Only "icd", in any case, selects the in-circuit debugger; any other value or a missing key
  // means the simulator.
  return SameText(settings.ReadString(kIcdSection, "Debugger", "simulator"), "icd") ? TDebuggerKind::InCircuit
                                                                                     : TDebuggerKind::Simulator;
}

void WriteDebuggerKind(TIniFile& settings, TDebuggerKind kind) {
  settings.WriteString(kIcdSection, "Debugger", kind == TDebuggerKind::InCircuit ? "icd" : "simulator");
}

TIcdProbe ReadIcdProbe(const TIniFile& settings) {
  const char* env = std::getenv("DEDAVI_ICD_PROBE");
  // A non-empty environment value beats the setting. The choice is trimmed and compared without
  // case, and anything but "emulated" means USB.
  const std::string choice = env && *env ? std::string(env) : settings.ReadString(kIcdSection, "Probe", "usb");
  return SameText(Trim(choice), "emulated") ? TIcdProbe::Emulated : TIcdProbe::Usb;
}

TProgrammedFile ReadProgrammedFile(const TIniFile& settings) {
  return {settings.ReadString(kMainSection, kProgrammedKey), settings.ReadInteger(kMainSection, kProgrammedTimeKey, 0)};
}

void WriteProgrammedFile(TIniFile& settings, const std::string& hexFile) {
  settings.WriteString(kMainSection, kProgrammedKey, hexFile);
  settings.WriteInteger(kMainSection, kProgrammedTimeKey, FileTimeSeconds(hexFile));
}

int64_t FileTimeSeconds(const std::string& path) {
  const QFileInfo info(QString::fromStdString(path));
  // A missing file gives 0, the same value a file that was never recorded reads as.
  return info.exists() ? info.lastModified().toSecsSinceEpoch() : 0;
}

std::optional<std::string> InCircuitStartRefusal(const TProjectInfo& project, const TProgrammedFile& programmed) {
  // The checks run in this order: a missing debug file refuses; a missing HEX file lets the start
  // go on; then the path, and then the time, must match the record.
  if (project.DbgFileName.empty() || !FileExists(project.DbgFileName)) return std::string(kDbgNotFound);
  const std::string& hex = project.HexFileName;
  if (hex.empty() || !FileExists(hex)) return std::nullopt;
  if (!SameFile(hex, programmed.Path))
    return "Could not start debugger\r\nLast known programmed file is not: \r\n" + hex + "\r\n" + "Please reprogram mcu";
  // Example: the paths match, the record's time is 0 because it was never written, and the file
  // exists with a real time, so the start is refused as out of date.
  if (FileTimeSeconds(hex) != programmed.Time)
    return std::string("Could not start debugger\r\nLast known programmed file is not \r\nup to date\r\nPlease reprogram mcu");
  return std::nullopt;
}

// Result 2 gives the release-build text; any other non-zero result gives the hardware text.
std::string InCircuitStartFailure(int result) { return result == 2 ? kIcdReleaseBuild : kIcdHardwareNotFound; }

}  // namespace dedavi::ide
