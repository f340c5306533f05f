#pragma once
// The main window only wires: menus, toolbars and docks around the editor pages, with each
// family of commands in a controller of its own.

#include <QMainWindow>

#include <memory>

#include "ide/IdeSettings.h"
#include "ide/Preferences.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;

namespace dedavi {
class IUserPrompt;
}

namespace dedavi::ide {

class BuildController;
class CodeEditor;
class CodeExplorer;
class CodeInsightController;
class DebugController;
class DeviceCatalog;
class DeviceToolBar;
class EditorTabs;
class EditorController;
class MessageWindow;
class ProjectController;
class ProjectPanel;
class ReferencePanel;
class StartupSplash;
class StatisticsWindow;
class ToolController;

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `prompt` answers every message box (a dialog prompt in the program, a scripted one in tests).
  explicit MainWindow(IUserPrompt& prompt, QWidget* parent = nullptr);
  ~MainWindow() override;

  // The splash while the device list is searched; then the window shows and opens `args`.
  void StartUp(const QStringList& args);
  StartupSplash* Splash() const { return SplashScreen; }

  // Opens a file as the command line names it: a project, or a source in an editor page.
  bool OpenFile(const QString& path);
  // The command-line arguments (also those a second start hands over); nothing named opens the
  // last project.
  void OpenArguments(const QStringList& args, bool lastProjectWhenNone);

  EditorTabs* Editors() const { return Tabs; }
  MessageWindow* Messages() const { return MessageDock; }
  ProjectPanel* Panel() const { return ProjectDock; }
  ReferencePanel* Reference() const { return ReferenceDock; }
  CodeExplorer* Explorer() const { return ExplorerDock; }
  ProjectController* Projects() const { return ProjectCommands; }
  BuildController* Builds() const { return BuildCommands; }
  EditorController* Editing() const { return EditorCommands; }
  ToolController* Tools() const { return ToolCommands; }
  DebugController* Debugging() const { return DebugCommands; }
  DeviceCatalog* Catalog() const { return Devices; }
  QAction* Action(const QString& objectName) const;
  // Every key a command of the window answers to.
  QList<QKeySequence> CommandKeys() const;
  const Preferences& CurrentPreferences() const;

  // Runs a build and waits for it: the result (0 success).
  int BuildAndWait(bool all = false);
  // Points the statistics window at the open project's last build.
  void PrepareStatistics(StatisticsWindow& window) const;
  // Opens the message row's unit at its line.
  void ActivateMessage(int row);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  QAction* MakeAction(const QString& name, const QString& text, const QKeySequence& key = {},
                      const QString& icon = {});
  void CreateActions();
  void CreateMenus();
  void CreateToolBars();
  void WireControllers();
  void UpdateState();
  // "Build+Program": also off while the in-circuit debugger holds the chip.
  void UpdateBuildProgram();
  void UpdateRecentMenus();
  void FillDeviceBox();
  void StartBuild(bool all);
  void About();

  IUserPrompt& Prompt;
  IdeSettings Settings;
  EditorTabs* Tabs = nullptr;
  MessageWindow* MessageDock = nullptr;
  ProjectPanel* ProjectDock = nullptr;
  ReferencePanel* ReferenceDock = nullptr;
  CodeExplorer* ExplorerDock = nullptr;
  CodeInsightController* InsightCommands = nullptr;
  ProjectController* ProjectCommands = nullptr;
  BuildController* BuildCommands = nullptr;
  ToolController* ToolCommands = nullptr;
  DeviceCatalog* Devices = nullptr;
  StartupSplash* SplashScreen = nullptr;
  EditorController* EditorCommands = nullptr;
  DebugController* DebugCommands = nullptr;
  DeviceToolBar* DeviceBar = nullptr;
  QLabel* StatusText = nullptr;
  QLabel* CaretText = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QPushButton* CancelButton = nullptr;
  QMenu* RecentProjectsMenu = nullptr;
  QMenu* RecentFilesMenu = nullptr;
  QMenu* ViewMenu = nullptr;
};

}  // namespace dedavi::ide
