#include "project/ProjectInfo.h"

#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {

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

std::string TProjectInfo::Locate(const std::string& name) const {
  for (const std::string& folder : SearchPath) {
    std::string candidate = ToLocalPath(folder + name);
    std::string found = ResolvePath(candidate);
    if (!found.empty() && FileExists(found)) return found;
  }
  return "";
}

bool TProjectInfo::IsPic18() const { return StartsWithText(DeviceName, "P18"); }

std::string TProjectInfo::LibraryFolder() const { return IsPic18() ? "Uses/p18/" : "Uses/p16/"; }

std::string TProjectInfo::EepromFileName() const { return ChangeFileExt(ProjectFileName, ".eed"); }

std::string TProjectInfo::CallerTableFileName() const { return ProjectDir + ProjectName + "_callertable.txt"; }

}  // namespace dedavi
