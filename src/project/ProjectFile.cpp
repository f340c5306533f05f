#include "project/ProjectFile.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include "project/IniFile.h"
#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi {
namespace {

// Reads a list section: `Count`, then Value0 .. Value<Count-1>. Keys beyond Count, left over
// from an earlier save of a longer list, are ignored; a missing ValueN is skipped. The loop
// never runs past the highest ValueN present, so a bogus Count cannot make it spin.
std::vector<std::string> ReadList(const TIniFile& ini, std::string_view section, std::string_view keyPrefix) {
  std::vector<std::string> out;
  int64_t count = ini.ReadInteger(section, "Count", 0);
  if (count <= 0) return out;
  int64_t highest = -1;
  for (const std::string& key : ini.ReadSection(section)) {
    if (key.size() <= keyPrefix.size() || !StartsWithText(key, keyPrefix)) continue;
    int64_t n;
    std::string_view digits = std::string_view(key).substr(keyPrefix.size());
    if (digits.find_first_not_of("0123456789") == std::string_view::npos && ParseInteger(digits, n) &&
        n > highest)
      highest = n;
  }
  int64_t last = std::min(count - 1, highest);
  for (int64_t i = 0; i <= last; ++i) {
    std::string key = std::string(keyPrefix) + std::to_string(i);
    if (ini.ValueExists(section, key)) out.push_back(ini.ReadString(section, key));
  }
  return out;
}

void WriteList(TIniFile& ini, std::string_view section, const std::vector<std::string>& list) {
  ini.WriteInteger(section, "Count", static_cast<int64_t>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) ini.WriteString(section, "Value" + std::to_string(i), list[i]);
}

void AppendUnlessPresent(std::vector<std::string>& list, const std::string& entry) {
  for (const std::string& e : list)
    if (e == entry) return;
  list.push_back(entry);
}

// The old format listed sources as "n=path\name.ext"; the name up to its first "." plus ".c".
std::string LegacySourceName(std::string_view value) {
  std::string name = ExtractFileName(Trim(value));
  size_t dot = name.find('.');
  if (dot != std::string::npos) name.resize(dot);
  return name + ".c";
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

// A project file comes from outside, and its device name and file names become paths and
// arguments: why the project cannot be used as it stands, or "" when it can.
std::string UnsafeEntry(const TProjectInfo& project) {
  if (!IsPlainDeviceName(project.DeviceName)) return InvalidDeviceNameMessage(project.DeviceName);
  auto escapes = [](const std::string& entry) {
    std::string e = Trim(entry);
    return !e.empty() && !IsAbsolutePath(e) && !StaysInsideFolder(e);
  };
  const std::vector<std::string> mainUnit{project.MainUnit};
  const std::pair<const char*, const std::vector<std::string>*> lists[] = {
      {"MainUnit", &mainUnit},           {"ProjectFiles", &project.ProjectFiles},
      {"HeaderFiles", &project.HeaderFiles}, {"ObjLibFiles", &project.ObjLibFiles},
      {"PLDFiles", &project.PLDFiles},
  };
  for (const auto& [section, list] : lists)
    for (const std::string& entry : *list)
      if (escapes(entry))
        return "the " + std::string(section) + " entry " + Quoted(entry) +
               " leaves its folder: a file name may name folders below the project's, but no \"..\" that climbs "
               "out of them.";
  // The build writes a unit and a preprocessed text beside every source; only C files are sources.
  for (const std::string& entry : project.ProjectFiles)
    if (!SameText(ExtractFileExt(Trim(entry)), ".c"))
      return "the ProjectFiles entry " + Quoted(entry) + " is not a C source file (.c).";
  return "";
}

}  // namespace

std::string AbsoluteLocalPath(const std::string& path) {
  std::string local = ToLocalPath(path);
  if (local.empty() || local[0] == '/') return local;
  std::error_code ec;
  auto abs = std::filesystem::absolute(local, ec);
  return ec ? local : abs.lexically_normal().string();
}

namespace {

}  // namespace

std::string FormatClockValue(double mhz) {
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, mhz, std::chars_format::general, 15);
  if (ec != std::errc()) return "0";
  std::string s(buf, end);
  // Exponent as the original wrote it: "1E-5", not "1e-05".
  size_t e = s.find('e');
  if (e != std::string::npos) {
    std::string mant = s.substr(0, e);
    std::string exp = s.substr(e + 1);
    bool neg = !exp.empty() && exp[0] == '-';
    if (!exp.empty() && (exp[0] == '-' || exp[0] == '+')) exp.erase(0, 1);
    exp.erase(0, std::min(exp.find_first_not_of('0'), exp.size() - 1));
    s = mant + "E" + (neg ? "-" : "") + exp;
  }
  return s;
}

bool ParseClockValue(std::string_view text, double& mhz) {
  std::string t = Trim(text);
  std::string_view v = t;
  if (!v.empty() && v[0] == '+') v.remove_prefix(1);
  if (v.empty() || !((v[0] >= '0' && v[0] <= '9') || v[0] == '.')) return false;
  double d = 0;
  auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), d, std::chars_format::general);
  if (ec != std::errc() || ptr != v.data() + v.size() || !std::isfinite(d)) return false;
  mhz = d;
  return true;
}

void SetDefaultSearchPath(TProjectInfo& project) {
  project.SearchPath.clear();
  project.SearchPath.push_back(project.AppDir + "Defs/");
  project.SearchPath.push_back(project.AppDir + project.LibraryFolder());
  project.SearchPath.push_back(project.ProjectDir);
}

bool ReadProjectFile(TProjectInfo& project, const std::string& path, const std::string& appDir,
                     IUserPrompt& prompt) {
  std::string found = ResolvePath(path);
  if (found.empty() || !FileExists(found)) {
    prompt.ShowMessage(TPromptIcon::Error, "File " + Quoted(path) + " was not found.");
    return false;
  }
  project = TProjectInfo();
  project.AppDir = appDir.empty() ? std::string() : IncludeTrailingSlash(ToLocalPath(appDir));
  project.SetProjectFileName(AbsoluteLocalPath(found));
  project.ProjectName = FileNameWithoutExt(project.ProjectFileName);

  auto fail = [&] {
    project.Modified = false;
    prompt.ShowMessage(TPromptIcon::Error, "Error opening " + Quoted(path) + ".");
    return false;
  };

  TIniFile ini(found);
  if (!ini.Load()) return fail();
  // A damaged file is read as far as it goes (the first of a repeated section wins); the user
  // is told once everything readable is in.
  bool damaged = !ini.Problems().empty();

  std::string device = ini.ReadString("DeviceName", "Value");
  if (Trim(device).empty()) device = ini.ReadString("PROJECT_SECTION_DEVICE", "PROJECT_SECTION_DEVICE", "16F877A");
  project.DeviceName = Trim(device);
  SetDefaultSearchPath(project);

  std::string clock = ini.ReadString("DeviceClock", "Value");
  if (Trim(clock).empty()) clock = ini.ReadString("PROJECT_SECTION_CLOCK", "PROJECT_SECTION_CLOCK", "4.0");
  if (!ParseClockValue(clock, project.DeviceClock)) return fail();

  project.MainUnit = ini.ReadString("MainUnit", "Value");

  project.DeviceFlags = ReadList(ini, "DeviceFlags", "Value");
  project.BuildType = ini.ReadInteger("BuildType", "bType", btRelease) == btIcdDebug ? btIcdDebug : btRelease;
  if (ini.ReadInteger("DeviceFlags", "Count", 0) == 0)
    project.DeviceFlags = ReadList(ini, "PROJECT_SECTION_DEVICE_FLAGS", "Value");
  if (project.DeviceFlags.empty()) {
    for (const auto& [key, value] : ini.ReadSectionValues("PROJECT_SOURCE_FILES"))
      project.ProjectFiles.push_back(LegacySourceName(value));
  }

  std::vector<std::string> sources = ReadList(ini, "ProjectFiles", "Value");
  if (project.MainUnit.empty() && !sources.empty()) project.MainUnit = sources.front();
  project.ProjectFiles.insert(project.ProjectFiles.end(), sources.begin(), sources.end());

  project.HeaderFiles = ReadList(ini, "HeaderFiles", "Value");
  project.ObjLibFiles = ReadList(ini, "ObjLibFiles", "Value");
  project.PLDFiles = ReadList(ini, "PLDFiles", "Value");
  project.EepromUsed = ini.ReadBool("EEPROMinfo", "isused", false);

  for (const std::string& folder : ReadList(ini, "SearchPath", "Value")) AppendUnlessPresent(project.SearchPath, folder);
  for (const std::string& folder : ReadList(ini, "IncludePath", "Value"))
    AppendUnlessPresent(project.IncludePath, folder);

  project.Modified = false;
  // What was read stays in `project` (nothing is lost), but the caller must not build it.
  if (std::string why = UnsafeEntry(project); !why.empty()) {
    why[0] = LowerCase(why.substr(0, 1))[0];
    prompt.ShowMessage(TPromptIcon::Error, "Error opening " + Quoted(path) + ": " + why);
    return false;
  }
  if (damaged) return fail();
  return true;
}

bool WriteProjectFile(TProjectInfo& project, IUserPrompt& prompt) {
  auto fail = [&] {
    prompt.ShowMessage(TPromptIcon::Error, "Error writing to " + Quoted(project.ProjectFileName) + ".");
    return false;
  };
  if (project.ProjectFileName.empty()) return fail();
  // Keys are updated in place: whatever else the file holds (stale ValueN keys of a list that
  // shrank, legacy sections, keys of other programs) stays.
  TIniFile ini(project.ProjectFileName);
  if (!ini.Load()) return fail();
  ini.WriteString("DeviceName", "Value", project.DeviceName);
  ini.WriteString("DeviceClock", "Value", FormatClockValue(project.DeviceClock));
  ini.WriteString("MainUnit", "Value", project.MainUnit);
  WriteList(ini, "DeviceFlags", project.DeviceFlags);
  ini.WriteInteger("BuildType", "bType", project.BuildType);
  WriteList(ini, "ProjectFiles", project.ProjectFiles);
  WriteList(ini, "HeaderFiles", project.HeaderFiles);
  WriteList(ini, "ObjLibFiles", project.ObjLibFiles);
  WriteList(ini, "PLDFiles", project.PLDFiles);
  ini.WriteBool("EEPROMinfo", "isused", project.EepromUsed);
  WriteList(ini, "SearchPath", project.SearchPath);
  WriteList(ini, "IncludePath", project.IncludePath);
  if (!ini.Save()) return fail();
  project.Modified = false;
  return true;
}

}  // namespace dedavi
