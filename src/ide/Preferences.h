#pragma once
// The user's preferences without the dialog: the option flags word and the choices outside it,
// the five external tools, auto-correct pairs and auto-complete templates, and where each is
// stored ("settings.ini" section "frmOptionsDlg", "Tools.ini", "AutoComplete.act", all in the
// user's folder).

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace dedavi::ide {

enum TOptionFlag : uint32_t {
  ofGenerateAsm = 1,
  ofSymbolicNames = 2,
  ofAppendFlashConstants = 8,
  ofIncludeRomAddresses = 16,
  ofIncludeHexOpcodes = 32,
  ofGenerateList = 64,
  ofAutoSave = 128,
  ofHighlightBeginEnd = 256,
  ofHighlightBrackets = 512,
  ofReloadAsk = 1024,
  ofReloadAlways = 2048,
  ofReloadNever = 4096,
  ofAutoBackup = 8192,
  ofAutoCorrect = 16384,
  ofAutoComplete = 32768,
  ofSaveBreakpoints = 262144,
  ofSaveBookmarks = 524288,
};

inline constexpr uint32_t kDefaultOptionFlags = ofSymbolicNames | ofGenerateList | ofAutoSave | ofHighlightBeginEnd |
                                                ofHighlightBrackets | ofReloadAsk | ofAutoCorrect | ofAutoComplete;

struct TTool {
  std::string FileName;
  std::string Parameters;
  std::string Name;
  std::string ShortCut;  // text form, such as "Ctrl+F9"
};

struct TAutoCompleteTemplate {
  std::string KeyWord;
  std::string Description;
  std::string Code = "{put your code here|}";
};

// What a tool's macros are replaced by; the editor's four stay in place when no editor is open.
struct TToolContext {
  std::string ProjectFileName;
  std::string DeviceName;
  double ClockMHz = 0;
  bool EditorOpen = false;
  std::string UnitFileName;
  int CaretLine = 0;
  int CaretColumn = 0;
  std::string WordAtCursor;
};

// The tool's file name + " " + its parameters with every macro replaced.
std::string ToolCommandLine(const TTool& tool, const TToolContext& context);

// The programmer program and its argument vector for a HEX file; Problem says why nothing can start.
struct TProgrammerCommand {
  std::string Program;
  std::vector<std::string> Arguments;
  std::string Problem;
};

class Preferences;
TProgrammerCommand ProgrammerCommand(const Preferences& preferences, const std::string& device,
                                     const std::string& hexFile, bool icdBuild);

class Preferences {
 public:
  static constexpr size_t kToolSlots = 5;
  static constexpr const char* kSection = "frmOptionsDlg";

  uint32_t Flags = kDefaultOptionFlags;
  int AutoSaveMinutes = 3;
  bool HighlightActiveLine = true;
  int CommentStyle = 0;
  bool RestoreLastProject = true;
  bool RestoreOpenFiles = false;
  bool IncludeCSourceLines = true;
  int OptimizationLevel = 3;
  std::string ColorSchemeName = "TavraDream";  // "" for the built-in colours without a file
  int Programmer = 0;
  bool CloseProgrammerWhenFinished = true;
  // There is no registry: the programmer programs are named here.
  std::string ProgrammerPath;       // choice 0, the programmer installed in its own folder
  std::string ToolsProgrammerPath;  // choice 1, and the fallback of choice 0
  std::string JProgrammerPath;      // devices whose name holds "J"
  // The external programs' paths by key (see ExternalPrograms.h); empty or absent: the default.
  std::map<std::string, std::string> ProgramPaths;
  // The path a program starts from: the chosen one, else the default below the program folder.
  std::string ProgramPath(size_t program) const;
  std::vector<std::string> SearchPaths;
  std::vector<std::string> IncludePaths;
  std::vector<TTool> Tools;  // at most kToolSlots
  std::vector<std::pair<std::string, std::string>> AutoCorrect;
  std::vector<TAutoCompleteTemplate> Templates;

  bool Has(TOptionFlag flag) const { return (Flags & flag) != 0; }
  // Exactly one reload policy.
  void SetReloadPolicy(TOptionFlag policy);

  // Reads every file; what is missing or broken keeps its default. The problems found, for a
  // message box.
  std::vector<std::string> Load();
  // Writes every file; false when one could not be written (the rest are still written).
  bool Save() const;
};

}  // namespace dedavi::ide
