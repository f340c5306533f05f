#pragma once
// The open project: target device and clock, the file lists, search folders and the derived
// output file names. Exactly one exists at a time; an empty MainUnit stands for "no project".

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace dedavi {

enum TBuildType : int32_t { btRelease = 0, btIcdDebug = 1 };

// A device name names the files Defs/<name>.c and .tlk and becomes the preprocessor definition
// <name>=1, so it is letters and digits only ("P16F877A"); anything else from a project file is
// refused rather than turned into a path or an argument.
bool IsPlainDeviceName(std::string_view name);
// The message for a name that is not plain.
std::string InvalidDeviceNameMessage(std::string_view name);

// A name outside the device list of both families: Defs/ under the program folder holds device
// definitions, but none for `name`. A folder without any definition lists nothing to judge by.
bool IsUnknownDevice(const std::string& appDir, std::string_view name);

class TProjectInfo {
 public:
  double DeviceClock = 0;            // MHz
  std::string DeviceName;            // upper case, e.g. P16F877A
  std::string ProjectFileName;       // full path of the .raz
  std::string HexFileName;
  std::string AsmFileName;
  std::string DbgFileName;
  std::string ProjectDir;            // with trailing "/"
  std::string LstFileName;
  std::string LastCompiledFile;
  std::string AppDir;                // program folder, with trailing "/"
  std::vector<std::string> DeviceFlags;
  std::vector<std::string> ProjectFiles;
  std::vector<std::string> ObjLibFiles;
  std::vector<std::string> HeaderFiles;
  std::vector<std::string> PLDFiles;
  std::vector<std::string> SearchPath;   // folders ending in "/"
  std::vector<std::string> IncludePath;
  std::string MainUnit;
  std::string ProjectName;
  bool Modified = false;
  bool EepromUsed = false;
  int32_t BuildType = btRelease;
  int32_t OptimizationLevel = 3;     // 0..5, from the preferences; not stored in the project file

  void SetDeviceClock(double mhz);
  void SetDeviceName(const std::string& name);
  // Sets ProjectFileName, ProjectDir and the derived .hex/.lst/.asm/.dbg names.
  void SetProjectFileName(const std::string& path);
  // The first SearchPath folder + name that exists on disk (names compared without case), or "".
  // Relative search folders count from ProjectDir; Windows folders (drive letters, shares) are
  // skipped. A full path that is not found that way is tried as it stands, and a Windows full
  // path by its file name. A relative name whose ".." climbs out of the folder is found nowhere.
  std::string Locate(const std::string& name) const;
  // A SearchPath entry as a local folder ("" for a folder of another machine).
  std::string SearchFolder(const std::string& folder) const;

  bool IsPic18() const;              // DeviceName begins with "P18"
  // "Uses/p18/" or "Uses/p16/" by family.
  std::string LibraryFolder() const;
  std::string EepromFileName() const;      // project path with ".eed"
  std::string CallerTableFileName() const; // ProjectDir + ProjectName + "_callertable.txt"
};

}  // namespace dedavi
