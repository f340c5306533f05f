#pragma once
// The preferences and what they drive: the five external tool commands, the programmer started by
// "Build+Program", the auto-save timer and the editors' comment style and active-line colour.

#include <QObject>
#include <QStringList>

#include <array>
#include <string>
#include <vector>

#include "ide/ColorScheme.h"
#include "ide/Preferences.h"

class QAction;

class QTimer;
class QWidget;

namespace dedavi {
class IUserPrompt;
}

namespace dedavi::ide {

class CodeEditor;
class EditorTabs;
class IdeSettings;
class ProjectController;

class ToolController : public QObject {
  Q_OBJECT

 public:
  ToolController(IUserPrompt& prompt, EditorTabs& editors, ProjectController& projects, IdeSettings& settings,
                 QObject* parent = nullptr);

  // Reads the preference files; the problems found (the window reports the first).
  std::vector<std::string> LoadPreferences() { return Prefs.Load(); }
  void ShowPreferences(QWidget* parent);
  void Apply(const Preferences& preferences);
  void ApplyToEditor(CodeEditor& editor) const;
  bool RunTool(size_t slot);
  // Starts the programmer on the project's HEX file (after a successful build); false, with a
  // message, when the file or the program is missing.
  bool StartProgrammer();
  // One of the programs beside the environment (ExternalPrograms.h); false, with a message, when
  // it is not installed.
  bool RunExternalProgram(size_t program);

  Preferences Prefs;
  ColorScheme Scheme;  // the preferences' scheme as read at the last Apply
  std::array<QAction*, Preferences::kToolSlots> ToolActions{};

 signals:
  void autoSaveDue();
  // The preferences changed; the window hands them to the other controllers.
  void applied();

 private:
  // Starts `program` with `arguments` (no shell between) from the program folder.
  bool Start(const std::string& caption, const std::string& program, const QStringList& arguments);

  IUserPrompt& Prompt;
  EditorTabs& Editors;
  ProjectController& Projects;
  IdeSettings& Settings;
  QTimer* AutoSave;
  bool SchemeRead = false;
};

}  // namespace dedavi::ide
