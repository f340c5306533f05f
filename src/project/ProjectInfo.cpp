#include "project/ProjectInfo.h"

#include <filesystem>

#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

bool IsPlainDeviceName(std::string_view name) {
  // Long enough for every real name, short enough for a file name on any system.
  if (name.empty() || name.size() > 40) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

std::string InvalidDeviceNameMessage(std::string_view name) {
  return "Device name \"" + std::string(name) + "\" is not valid: a device name holds only letters and digits, " +
         "such as P16F877A.";
}

bool IsUnknownDevice(const std::string& appDir, std::string_view name) {
  const std::string defs = appDir + "Defs/";
  if (!ResolvePath(defs + std::string(name) + ".c").empty()) return false;
  std::error_code ec;
  for (std::filesystem::directory_iterator it(defs, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file(ec) && LowerCase(it->path().extension().string()) == ".c") return true;
  return false;
}

void TProjectInfo::SetDeviceClock(double mhz) {
  if (mhz != DeviceClock) Modified = true;
  DeviceClock = mhz;
}

void TProjectInfo::SetDeviceName(const std::string& name) {
  if (name != DeviceName) Modified = true;
  DeviceName = name;
}

void TProjectInfo::SetProjectFileName(const std::string& path) {
  ProjectFileName = ToLocalPath(path);
  ProjectDir = ExtractFilePath(ProjectFileName);
  HexFileName = ChangeFileExt(ProjectFileName, ".hex");
  LstFileName = ChangeFileExt(ProjectFileName, ".lst");
  AsmFileName = ChangeFileExt(ProjectFileName, ".asm");
  DbgFileName = ChangeFileExt(ProjectFileName, ".dbg");
}

namespace {
// A drive letter or a "\\server" share: a folder of the Windows machine the project came from.
bool IsForeignAbsolute(std::string_view p) {
  if (p.size() >= 2 && p[1] == ':') return true;
  return p.starts_with("\\\\") || p.starts_with("//");
}
}  // namespace

std::string TProjectInfo::SearchFolder(const std::string& folder) const {
  if (IsForeignAbsolute(folder)) return "";
  std::string local = ToLocalPath(folder);
  // Relative folders (written by hand, or stored by another machine) count from the project.
  if (!local.empty() && local[0] != '/') local = ProjectDir + local;
  return local;
}

std::string TProjectInfo::Locate(const std::string& name) const {
  if (name.empty()) return "";
  // "../../etc/passwd" would otherwise be found through the first folder, Defs/.
  if (!IsAbsolutePath(name) && !StaysInsideFolder(name)) return "";
  for (const std::string& folder : SearchPath) {
    if (folder.empty()) continue;
    std::string dir = SearchFolder(folder);
    if (dir.empty()) continue;
    std::string found = ResolvePath(IncludeTrailingSlash(dir) + ToLocalPath(name));
    if (!found.empty() && FileExists(found)) return found;
  }
  // A full path: used as it stands when it exists here; a path stored on Windows cannot, so its
  // file name is looked for in the search folders instead.
  if (IsAbsolutePath(name)) {
    if (!IsForeignAbsolute(name) && FileExists(name)) return ResolvePath(name);
    std::string base = ExtractFileName(name);
    if (!base.empty() && base != name) return Locate(base);
  }
  return "";
}

bool TProjectInfo::IsPic18() const { return StartsWithText(DeviceName, "P18"); }

std::string TProjectInfo::LibraryFolder() const { return IsPic18() ? "Uses/p18/" : "Uses/p16/"; }

std::string TProjectInfo::EepromFileName() const { return ChangeFileExt(ProjectFileName, ".eed"); }

std::string TProjectInfo::CallerTableFileName() const { return ProjectDir + ProjectName + "_callertable.txt"; }

}  // namespace dedavi
