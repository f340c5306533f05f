/*
 * Moves a Preferences object into and out of three settings files and builds the command lines
 * that external tools and the device programmer are started with. Load reads "settings.ini",
 * "Tools.ini" and "AutoComplete.act" and repairs out-of-range values. Save rewrites them, keeping
 * keys of settings.ini and sections of Tools.ini that it does not write. ToolCommandLine and
 * ProgrammerCommand only read their inputs and derive strings from them.
 */
#include "ide/Preferences.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ide/ExternalPrograms.h"
#include "project/IniFile.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/ProjectFile.h"
#include "project/TextUtil.h"

namespace dedavi::ide {
namespace {

// Searching resumes after the inserted value, so a value that itself contains the macro is not
// expanded again.
void ReplaceAll(std::string& text, const std::string& macro, const std::string& value) {
  for (size_t at = text.find(macro); at != std::string::npos; at = text.find(macro, at + value.size()))
    text.replace(at, macro.size(), value);
}

// Entries are keys "<section>0", "<section>1", … beside "<section>Count". A negative count gives
// an empty list, and at most 1000 entries are read whatever the count says.
std::vector<std::string> ReadList(const TIniFile& ini, const std::string& section) {
  std::vector<std::string> list;
  int64_t count = ini.ReadInteger(Preferences::kSection, section + "Count", 0);
  for (int64_t i = 0; i < count && i < 1000; ++i) list.push_back(ini.ReadString(Preferences::kSection, section + std::to_string(i)));
  return list;
}

void WriteList(TIniFile& ini, const std::string& section, const std::vector<std::string>& list) {
  ini.WriteInteger(Preferences::kSection, section + "Count", static_cast<int64_t>(list.size()));
  for (size_t i = 0; i < list.size(); ++i) ini.WriteString(Preferences::kSection, section + std::to_string(i), list[i]);
}

}  // namespace

std::string ToolCommandLine(const TTool& tool, const TToolContext& c) {
  std::string line = tool.FileName + " " + tool.Parameters;
  ReplaceAll(line, "%HEX_FILE_NAME", ChangeFileExt(c.ProjectFileName, ".hex"));
  ReplaceAll(line, "%ASM_FILE_NAME", ChangeFileExt(c.ProjectFileName, ".asm"));
  ReplaceAll(line, "%LIST_FILE_NAME", ChangeFileExt(c.ProjectFileName, ".lst"));
  ReplaceAll(line, "%PROJECT_FILE_NAME", ChangeFileExt(c.ProjectFileName, ".raz"));
  std::string chip = c.DeviceName;
  // Only the first "P" becomes "PIC": "P16F877A" gives "PIC16F877A".
  if (size_t p = chip.find('P'); p != std::string::npos) chip.replace(p, 1, "PIC");
  ReplaceAll(line, "%CHIP_NAME", chip);
  ReplaceAll(line, "%CLOCK", FormatClockValue(c.ClockMHz));
  // Without an open editor the four editor macros stay in the line as literal text.
  if (c.EditorOpen) {
    ReplaceAll(line, "%UNIT_FILE_NAME", c.UnitFileName);
    // %ROW is the column and %COLUMN the line: tools written for these macros expect it so.
    ReplaceAll(line, "%ROW", std::to_string(c.CaretColumn));
    ReplaceAll(line, "%COLUMN", std::to_string(c.CaretLine));
    ReplaceAll(line, "%WORD_AT_CURSOR", c.WordAtCursor);
  }
  return line;
}

TProgrammerCommand ProgrammerCommand(const Preferences& p, const std::string& device, const std::string& hexFile,
                                     bool icdBuild) {
  TProgrammerCommand c;
  // A "J" anywhere in the device name selects the J-family programmer, which must be set and
  // present; no other programmer is tried for such a device.
  if (device.find('J') != std::string::npos) {
    if (p.JProgrammerPath.empty() || !FileExists(p.JProgrammerPath)) {
      c.Problem = (p.JProgrammerPath.empty() ? std::string("The J-family programmer") : p.JProgrammerPath) +
                  " must be installed to program " + device;
      return c;
    }
    c.Program = p.JProgrammerPath;
    c.Arguments = {"-w"};
    if (p.CloseProgrammerWhenFinished) c.Arguments.push_back("-Q");
  } else if (p.Programmer != 1 && !p.ProgrammerPath.empty() && FileExists(p.ProgrammerPath)) {
    c.Program = p.ProgrammerPath;
    c.Arguments = {"-w"};
    if (p.CloseProgrammerWhenFinished) c.Arguments.push_back("-Q");
  } else {
    c.Program = p.ToolsProgrammerPath;
    c.Arguments = {"-w"};
    if (c.Program.empty()) {
      c.Problem = "No programmer program is set in the preferences.";
      return c;
    }
  }
  std::string chip = device;
  if (size_t at = chip.find('P'); at != std::string::npos) chip.replace(at, 1, "PIC");
  // For device "P16F877A", file "a.hex", an ICD build and closing enabled, the arguments are -w -Q
  // -f a.hex -DON -p PIC16F877A.
  c.Arguments.insert(c.Arguments.end(), {"-f", hexFile});
  if (icdBuild) c.Arguments.push_back("-DON");
  c.Arguments.insert(c.Arguments.end(), {"-p", chip});
  return c;
}

std::string Preferences::ProgramPath(size_t program) const {
  const TExternalProgram& p = kExternalPrograms.at(program);
  auto it = ProgramPaths.find(p.Key);
  // A path of only blanks counts as unset and falls back to the default below ProgramFolder().
  if (it != ProgramPaths.end() && !Trim(it->second).empty()) return it->second;
  return ProgramFolder() + p.DefaultPath;
}

void Preferences::SetReloadPolicy(TOptionFlag policy) {
  // All three reload bits are cleared before the new one is set, so a reload policy never adds to
  // an old one.
  Flags &= ~(ofReloadAsk | ofReloadAlways | ofReloadNever);
  Flags |= policy;
}

std::vector<std::string> Preferences::Load() {
  std::vector<std::string> problems;
  TIniFile settings(SettingsFileForReading("settings.ini"));
  if (!settings.Load()) problems.push_back("Cannot read \"" + settings.Path() + "\".");
  // An unreadable file is only reported; when the section is absent, every field read from it
  // keeps its current value.
  if (settings.SectionExists(kSection)) {
    Flags = static_cast<uint32_t>(settings.ReadInteger(kSection, "Flags", kDefaultOptionFlags));
    // Zero or several reload bits, as a hand-edited file may hold, are repaired to Ask.
    int reload = (Flags & ofReloadAsk ? 1 : 0) + (Flags & ofReloadAlways ? 1 : 0) + (Flags & ofReloadNever ? 1 : 0);
    if (reload != 1) SetReloadPolicy(ofReloadAsk);
    // Symbolic names are on after every load, whatever the file says.
    Flags |= ofSymbolicNames;
    // Out-of-range numbers are clamped: an interval of 0 becomes 1 minute and 90 becomes 60. The
    // optimisation level stays within 0..5, and any comment style other than 1 reads as 0.
    AutoSaveMinutes = static_cast<int>(std::clamp<int64_t>(settings.ReadInteger(kSection, "AutoSaveInterval", 3), 1, 60));
    HighlightActiveLine = settings.ReadBool(kSection, "HighlightActiveLine", true);
    CommentStyle = settings.ReadInteger(kSection, "CommentStyle", 0) == 1 ? 1 : 0;
    RestoreLastProject = settings.ReadBool(kSection, "RestoreLastProject", true);
    RestoreOpenFiles = settings.ReadBool(kSection, "RestoreOpenFiles", false);
    IncludeCSourceLines = settings.ReadBool(kSection, "IncludeCSourceLines", true);
    OptimizationLevel = static_cast<int>(std::clamp<int64_t>(settings.ReadInteger(kSection, "OptimizationLevel", 3), 0, 5));
    ColorSchemeName = settings.ReadString(kSection, "ColorScheme", "TavraDream");
    // Stored unclamped; ProgrammerCommand treats every value except 1 like choice 0.
    Programmer = static_cast<int>(settings.ReadInteger(kSection, "Programmer", 0));
    CloseProgrammerWhenFinished = settings.ReadBool(kSection, "CloseProgramm", true);
    ProgrammerPath = settings.ReadString(kSection, "ProgrammerPath");
    ToolsProgrammerPath = settings.ReadString(kSection, "ToolsProgrammerPath");
    JProgrammerPath = settings.ReadString(kSection, "JProgrammerPath");
    ProgramPaths.clear();
    for (const TExternalProgram& program : kExternalPrograms) {
      std::string path = settings.ReadString(kSection, std::string("ProgramPath_") + program.Key);
      // Only non-empty paths are kept, so an absent key means the default in ProgramPath.
      if (!path.empty()) ProgramPaths[program.Key] = path;
    }
    SearchPaths = ReadList(settings, "SearchPath");
    IncludePaths = ReadList(settings, "IncludePath");
    AutoCorrect.clear();
    int64_t pairs = settings.ReadInteger(kSection, "AutoCorrectCount", 0);
    for (int64_t i = 0; i < pairs && i < 10000; ++i)
      AutoCorrect.emplace_back(settings.ReadString(kSection, "AutoCorrectFrom" + std::to_string(i)),
                               settings.ReadString(kSection, "AutoCorrectTo" + std::to_string(i)));
  }

  TIniFile tools(SettingsFileForReading("Tools.ini"));
  if (!tools.Load()) problems.push_back("Cannot read \"" + tools.Path() + "\".");
  Tools.clear();
  // Tool keys are numbered from 1, unlike the 0-based lists in settings.ini. The list is cleared
  // even when the file is missing, and a missing file gives no tools.
  int64_t count = std::clamp<int64_t>(tools.ReadInteger("Tools", "Count", 0), 0, kToolSlots);
  for (int64_t n = 1; n <= count; ++n) {
    std::string i = std::to_string(n);
    Tools.push_back({tools.ReadString("Tools", "FileName" + i), tools.ReadString("Tools", "Parameters" + i),
                     tools.ReadString("Tools", "Name" + i), tools.ReadString("Tools", "ShortCut" + i)});
  }

  std::string text;
  Templates.clear();
  if (ReadFileText(SettingsFileForReading("AutoComplete.act"), text)) {
    TAutoCompleteTemplate* current = nullptr;
    for (const std::string& line : SplitLines(text)) {
      // A header such as "[for | for loop]" is split at its first " | " into key word and
      // description. Lines before the first header are ignored, and each later line is appended to
      // the current template's code.
      if (line.size() > 2 && line.front() == '[' && line.back() == ']' && line.find(" | ") != std::string::npos) {
        std::string inner = line.substr(1, line.size() - 2);
        size_t bar = inner.find(" | ");
        Templates.push_back({inner.substr(0, bar), inner.substr(bar + 3), ""});
        // current is taken again after every push_back, because push_back may reallocate and leave
        // an older pointer dangling.
        current = &Templates.back();
      } else if (current) {
        current->Code += (current->Code.empty() ? "" : "\n") + line;
      }
    }
    for (TAutoCompleteTemplate& t : Templates) t.Code = TrimRight(t.Code);
  }
  return problems;
}

bool Preferences::Save() const {
  bool ok = true;
  // The existing file is read first so that keys this object does not write survive; the result
  // then goes to the writing location.
  TIniFile settings(SettingsFileForReading("settings.ini"));
  settings.Load();
  settings.SetPath(SettingsFileForWriting("settings.ini"));
  settings.WriteInteger(kSection, "Flags", Flags);
  settings.WriteInteger(kSection, "AutoSaveInterval", AutoSaveMinutes);
  settings.WriteBool(kSection, "HighlightActiveLine", HighlightActiveLine);
  settings.WriteInteger(kSection, "CommentStyle", CommentStyle);
  settings.WriteBool(kSection, "RestoreLastProject", RestoreLastProject);
  settings.WriteBool(kSection, "RestoreOpenFiles", RestoreOpenFiles);
  settings.WriteBool(kSection, "IncludeCSourceLines", IncludeCSourceLines);
  settings.WriteInteger(kSection, "OptimizationLevel", OptimizationLevel);
  settings.WriteString(kSection, "ColorScheme", ColorSchemeName);
  settings.WriteInteger(kSection, "Programmer", Programmer);
  settings.WriteBool(kSection, "CloseProgramm", CloseProgrammerWhenFinished);
  settings.WriteString(kSection, "ProgrammerPath", ProgrammerPath);
  settings.WriteString(kSection, "ToolsProgrammerPath", ToolsProgrammerPath);
  settings.WriteString(kSection, "JProgrammerPath", JProgrammerPath);
  for (const TExternalProgram& program : kExternalPrograms) {
    auto it = ProgramPaths.find(program.Key);
    // An absent key is written as "". That overwrites any path saved before, and Load then reads
    // it as unset.
    settings.WriteString(kSection, std::string("ProgramPath_") + program.Key, it == ProgramPaths.end() ? "" : it->second);
  }
  WriteList(settings, "SearchPath", SearchPaths);
  WriteList(settings, "IncludePath", IncludePaths);
  settings.WriteInteger(kSection, "AutoCorrectCount", static_cast<int64_t>(AutoCorrect.size()));
  for (size_t i = 0; i < AutoCorrect.size(); ++i) {
    settings.WriteString(kSection, "AutoCorrectFrom" + std::to_string(i), AutoCorrect[i].first);
    settings.WriteString(kSection, "AutoCorrectTo" + std::to_string(i), AutoCorrect[i].second);
  }
  // Save() runs before && is evaluated, so a failure in one file never skips writing the next.
  ok = settings.Save() && ok;

  TIniFile tools(SettingsFileForWriting("Tools.ini"));
  tools.Load();
  // Only the "Tools" section is erased, so other sections survive and entries above the new count
  // vanish.
  tools.EraseSection("Tools");
  tools.WriteInteger("Tools", "Count", static_cast<int64_t>(std::min(Tools.size(), kToolSlots)));
  for (size_t n = 0; n < Tools.size() && n < kToolSlots; ++n) {
    std::string i = std::to_string(n + 1);
    tools.WriteString("Tools", "FileName" + i, Tools[n].FileName);
    tools.WriteString("Tools", "Parameters" + i, Tools[n].Parameters);
    tools.WriteString("Tools", "Name" + i, Tools[n].Name);
    tools.WriteString("Tools", "ShortCut" + i, Tools[n].ShortCut);
  }
  ok = tools.Save() && ok;

  std::string act;
  // Each template is written as its header line, its trimmed code, then blank lines before the
  // next header.
  for (const TAutoCompleteTemplate& t : Templates) act += "[" + t.KeyWord + " | " + t.Description + "]\r\n" + TrimRight(t.Code) + "\r\n\r\n\r\n";
  ok = WriteFileText(SettingsFileForWriting("AutoComplete.act"), act) && ok;
  return ok;
}

}  // namespace dedavi::ide
