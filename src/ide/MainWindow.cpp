/*
 * Builds the IDE's main window and connects its parts: the editor tabs in the middle, the project,
 * reference, explorer and message docks, and controllers for projects, builds, tools, editors,
 * debugging and code insight, which share the tabs, the settings and the prompt. The constructor
 * loads the settings and makes the controllers, then creates actions, menus and toolbars, and
 * wires signals last, because menus and toolbars look actions up by object name and the wiring
 * needs the device toolbar. UpdateState rebuilds the caption and the enabled state of the commands
 * from the project and build state, and runs after most events. Closing cancels a running build,
 * closes the project or the pages, then saves the window placement and the settings.
 */
#include "ide/MainWindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

#include "ide/BuildController.h"
#include "ide/CodeEditor.h"
#include "ide/CodeExplorer.h"
#include "ide/CodeInsightController.h"
#include "ide/DebugController.h"
#include "ide/DeviceCatalog.h"
#include "ide/DeviceToolBar.h"
#include "ide/EditorController.h"
#include "ide/EditorTabs.h"
#include "ide/ExternalPrograms.h"
#include "ide/MessageWindow.h"
#include "ide/ProjectController.h"
#include "ide/ProjectPanel.h"
#include "ide/ReferencePanel.h"
#include "ide/StartupSplash.h"
#include "ide/StatisticsWindow.h"
#include "ide/TextCodec.h"
#include "ide/ToolController.h"
#include "ide/WindowPlacement.h"
#include "ide/WizardDialog.h"
#include "link/ProjectToolchain.h"
#include "project/BuildPipeline.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/ProjectWizard.h"
#include "project/TextUtil.h"
#include "tools/ToolWindows.h"

namespace dedavi::ide {
MainWindow::MainWindow(IUserPrompt& prompt, QWidget* parent) : QMainWindow(parent), Prompt(prompt) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("DedavI"));
  // The settings are read first because the controllers made below take them; a read problem is
  // shown only at the end, once the window exists.
  bool settingsRead = Settings.Load();
  std::string settingsProblem = Settings.Problem();

  Tabs = new EditorTabs(Prompt, this);
  setCentralWidget(Tabs);
  ProjectDock = new ProjectPanel(this);
  addDockWidget(Qt::LeftDockWidgetArea, ProjectDock);
  ReferenceDock = new ReferencePanel(this);
  addDockWidget(Qt::LeftDockWidgetArea, ReferenceDock);
  // The reference and explorer docks share the project dock's area as tabs, and the project tab is
  // brought to the front.
  tabifyDockWidget(ProjectDock, ReferenceDock);
  ExplorerDock = new CodeExplorer(this);
  addDockWidget(Qt::LeftDockWidgetArea, ExplorerDock);
  tabifyDockWidget(ProjectDock, ExplorerDock);
  ProjectDock->raise();
  MessageDock = new MessageWindow(this);
  addDockWidget(Qt::BottomDockWidgetArea, MessageDock);
  resizeDocks({ProjectDock}, {220}, Qt::Horizontal);
  resizeDocks({MessageDock}, {180}, Qt::Vertical);

  ProjectCommands = new ProjectController(ProgramFolder(), *Tabs, Settings, Prompt, this);
  // The wizard waits for the device search so its list is complete. A wizard without a list takes
  // the arranged list, and with no device chosen and more than one listed, it starts on the entry
  // at index 1.
  ProjectCommands->WizardDialog = [this](TProjectWizard& wizard, IUserPrompt& prompt) {
    Devices->WaitForSearch();
    FillDeviceBox();
    if (wizard.Devices.empty()) wizard.Devices = ProjectCommands->Devices;
    if (wizard.DeviceIndex < 0 && wizard.Devices.size() > 1) wizard.ChooseDevice(1);
    WizardDialog dialog(wizard, prompt, this);
    dialog.Load();
    return dialog.exec() == QDialog::Accepted;
  };
  BuildCommands = new BuildController(Prompt, this);
  ToolCommands = new ToolController(Prompt, *Tabs, *ProjectCommands, Settings, this);
  std::vector<std::string> preferenceProblems = ToolCommands->LoadPreferences();
  // A preferences problem is reported only when the settings themselves had none, so at most one
  // warning shows.
  if (settingsProblem.empty() && !preferenceProblems.empty()) settingsProblem = preferenceProblems.front();
  BuildCommands->SetProject(&ProjectCommands->Project());
  Devices = new DeviceCatalog(this);
  EditorCommands = new EditorController(Prompt, *Tabs, *ProjectCommands, *this);
  connect(EditorCommands, &EditorController::pageRenamed, this, &MainWindow::UpdateState);
  DebugCommands = new DebugController(Prompt, *Tabs, *ProjectCommands, *this);
  // The loader is asked for its tables on each call, so code insight sees the tables of the latest
  // build.
  InsightCommands = new CodeInsightController(*Tabs, *ExplorerDock, ToolCommands->Prefs, [this] {
    TProcessor& loader = BuildCommands->ProjectToolchain().Loader();
    return std::pair<const TNameTable*, const TNameTable*>(&loader.Functions(), &loader.Globals());
  }, this);
  DebugCommands->BuildAndWait = [this] { return BuildAndWait(); };
  DebugCommands->UseSettings(Settings);
  DebugCommands->IsBuilding = [this] { return BuildCommands->IsBuilding(); };
  // The device bar is shown again with the debug state, so it follows each start and end of a
  // debug session.
  connect(DebugCommands, &DebugController::stateChanged, this, [this] {
    const TProjectInfo& project = ProjectCommands->Project();
    DeviceBar->ShowProject(project, !project.ProjectName.empty(), BuildCommands->IsBuilding() || DebugCommands->DebugMode());
  });

  // CreateActions must come first because the menus and toolbars fetch actions by name.
  // CreateMenus makes the ToolWindows that UpdateState finds, and WireControllers connects to the
  // DeviceBar that CreateToolBars makes.
  CreateActions();
  CreateMenus();
  CreateToolBars();
  WireControllers();

  StatusText = new QLabel(QStringLiteral("Ready"), this);
  CaretText = new QLabel(this);
  ProgressBar = new QProgressBar(this);
  ProgressBar->setMaximumWidth(180);
  ProgressBar->setVisible(false);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  CancelButton->setVisible(false);
  // The status text takes the free width. Progress, Cancel and the caret position sit at the
  // right, and the first two show only during a build.
  statusBar()->addWidget(StatusText, 1);
  statusBar()->addPermanentWidget(ProgressBar);
  statusBar()->addPermanentWidget(CancelButton);
  statusBar()->addPermanentWidget(CaretText);
  connect(CancelButton, &QPushButton::clicked, BuildCommands, &BuildController::Cancel);

  ToolCommands->Apply(ToolCommands->Prefs);
  Devices->StartSearch(QString::fromStdString(ProgramFolder() + "Defs"));
  // The 1100×760 size stands unless the restored placement sets another.
  resize(1100, 760);
  RestoreWindowPlacement(*this, {ProjectDock, ReferenceDock, MessageDock}, Settings.Main());
  UpdateRecentMenus();
  UpdateState();
  // The warning shows when a file could not be read, or when a file or the preferences held
  // unreadable lines.
  if (!settingsRead || !settingsProblem.empty()) Prompt.ShowMessage(TPromptIcon::Warning, settingsProblem);
}

// The destroyed handler clears the pointer, so this deletes only a splash that is still open;
// deleting null does nothing.
MainWindow::~MainWindow() { delete SplashScreen; }

const Preferences& MainWindow::CurrentPreferences() const { return ToolCommands->Prefs; }

QAction* MainWindow::MakeAction(const QString& name, const QString& text, const QKeySequence& key,
                                const QString& icon) {
  // Actions are children of the window, which is where Action and CommandKeys search for them. An
  // empty key or icon name leaves that part unset, and icons come from the desktop theme by name.
  auto* action = new QAction(text, this);
  action->setObjectName(name);
  if (!key.isEmpty()) action->setShortcut(key);
  if (!icon.isEmpty()) action->setIcon(QIcon::fromTheme(icon));
  return action;
}

// Returns nullptr for a name that no action has.
QAction* MainWindow::Action(const QString& objectName) const { return findChild<QAction*>(objectName); }

QList<QKeySequence> MainWindow::CommandKeys() const {
  QList<QKeySequence> keys;
  // findChildren searches recursively, so the docks' toggle actions count too; only each action's
  // primary shortcut is collected.
  for (QAction* a : findChildren<QAction*>()) {
    if (!a->shortcut().isEmpty()) keys.append(a->shortcut());
  }
  return keys;
}

void MainWindow::CreateActions() {
  // Written out rather than the platform's standard keys: the same keys on every desktop, and
  // the ones "shortcuts.txt" lists.
  QStyle* s = style();
  auto withIcon = [](QAction* a, const QIcon& icon) {
    a->setIcon(icon);
    return a;
  };
  withIcon(MakeAction("actNewFile", "&New File", QKeySequence(Qt::CTRL | Qt::Key_N)), s->standardIcon(QStyle::SP_FileIcon));
  withIcon(MakeAction("actOpen", "&Open...", QKeySequence(Qt::CTRL | Qt::Key_O)), s->standardIcon(QStyle::SP_DialogOpenButton));
  withIcon(MakeAction("actSave", "&Save", QKeySequence(Qt::CTRL | Qt::Key_S)), s->standardIcon(QStyle::SP_DialogSaveButton));
  MakeAction("actSaveAs", "Save &As...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
  withIcon(MakeAction("actSaveAll", "Save A&ll", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)),
           s->standardIcon(QStyle::SP_DriveFDIcon));
  MakeAction("actCloseFile", "&Close", QKeySequence(Qt::CTRL | Qt::Key_W));
  withIcon(MakeAction("actNewProject", "&New Project...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N)),
           s->standardIcon(QStyle::SP_FileDialogNewFolder));
  MakeAction("actEditProject", "&Edit Project...", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
  MakeAction("actSaveProject", "Save Project");
  MakeAction("actSaveProjectAs", "Save Project As...");
  MakeAction("actCloseProject", "&Close Project");
  MakeAction("actAddFile", "&Add File to Project...");
  MakeAction("actRemoveFile", "&Remove File from Project...");
  MakeAction("actPrint", "&Print...", QKeySequence(Qt::CTRL | Qt::Key_P));
  MakeAction("actPrintPreview", "Print Pre&view...");
  MakeAction("actExit", "E&xit", QKeySequence(Qt::CTRL | Qt::Key_Q));

  MakeAction("actUndo", "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
  MakeAction("actRedo", "&Redo", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
  MakeAction("actCut", "Cu&t", QKeySequence(Qt::CTRL | Qt::Key_X));
  MakeAction("actCopy", "&Copy", QKeySequence(Qt::CTRL | Qt::Key_C));
  MakeAction("actPaste", "&Paste", QKeySequence(Qt::CTRL | Qt::Key_V));
  MakeAction("actSelectAll", "Select &All", QKeySequence(Qt::CTRL | Qt::Key_A));
  MakeAction("actComment", "Co&mment", QKeySequence(Qt::CTRL | Qt::Key_Slash));
  MakeAction("actUncomment", "U&ncomment", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Slash));
  withIcon(MakeAction("actFind", "&Find...", QKeySequence(Qt::CTRL | Qt::Key_F)), s->standardIcon(QStyle::SP_FileDialogContentsView));
  // F3: the desktop's Find Next (Ctrl+G) is Go to Line here.
  MakeAction("actFindNext", "Find &Next", QKeySequence(Qt::Key_F3));
  MakeAction("actReplace", "&Replace...", QKeySequence(Qt::CTRL | Qt::Key_R));
  MakeAction("actGoToLine", "&Go to Line...", QKeySequence(Qt::CTRL | Qt::Key_G));

  withIcon(MakeAction("actBuild", "Build", QKeySequence(Qt::CTRL | Qt::Key_F9)), s->standardIcon(QStyle::SP_MediaPlay));
  withIcon(MakeAction("actBuildAll", "Build All", QKeySequence(Qt::SHIFT | Qt::Key_F9)),
           s->standardIcon(QStyle::SP_BrowserReload));
  MakeAction("actBuildProgram", "Build+Program", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9));
  withIcon(MakeAction("actCancelBuild", "Cancel Build", QKeySequence(Qt::CTRL | Qt::Key_Pause)),
           s->standardIcon(QStyle::SP_BrowserStop));
  MakeAction("actViewStatistics", "View Statistics", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
  MakeAction("actOptions", "&Options...", QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_O));
  // Makes five slots, named actTool1 to actTool5, with the captions T1 to T5.
  for (int slot = 1; slot <= 5; ++slot) MakeAction(QStringLiteral("actTool%1").arg(slot), QStringLiteral("T%1").arg(slot));
  MakeAction("actProgrammer", "&Programmer");
  // Each external program's action is named "actExternal" plus its Key, for example
  // "actExternalBootloader"; CreateMenus and WireControllers build the same name to find it.
  for (const TExternalProgram& program : kExternalPrograms)
    MakeAction(QStringLiteral("actExternal") + program.Key, QString::fromLatin1(program.Caption));
  MakeAction("actAbout", "&About DedavI...");
}

void MainWindow::CreateMenus() {
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  for (const char* name : {"actNewFile", "actOpen", "actSave", "actSaveAs", "actSaveAll", "actCloseFile"})
    file->addAction(Action(name));
  file->addSeparator();
  RecentFilesMenu = file->addMenu(QStringLiteral("Recent &Files"));
  RecentProjectsMenu = file->addMenu(QStringLiteral("Recent &Projects"));
  file->addSeparator();
  file->addAction(Action("actPrint"));
  file->addAction(Action("actPrintPreview"));
  file->addSeparator();
  file->addAction(Action("actExit"));

  QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
  // An empty name stands for a separator; the loop tests its first character.
  for (const char* name : {"actUndo", "actRedo", "", "actCut", "actCopy", "actPaste", "actSelectAll", "",
                           "actComment", "actUncomment", "", "actFind", "actFindNext", "actReplace", "actGoToLine"}) {
    if (*name) {
      edit->addAction(Action(name));
    } else {
      edit->addSeparator();
    }
  }

  QMenu* project = menuBar()->addMenu(QStringLiteral("&Project"));
  for (const char* name : {"actNewProject", "actEditProject", "", "actSaveProject", "actSaveProjectAs",
                           "actCloseProject", "", "actAddFile", "actRemoveFile", "", "actBuild", "actBuildAll",
                           "actBuildProgram", "actCancelBuild", "", "actViewStatistics"}) {
    if (*name) {
      project->addAction(Action(name));
    } else {
      project->addSeparator();
    }
  }

  ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
  // The docks' own toggle actions keep each menu check mark in step with its dock's visibility.
  ViewMenu->addAction(ProjectDock->toggleViewAction());
  ViewMenu->addAction(MessageDock->toggleViewAction());
  ViewMenu->addAction(ReferenceDock->toggleViewAction());
  ViewMenu->addAction(ExplorerDock->toggleViewAction());

  DebugCommands->FillMenu(*menuBar()->addMenu(QStringLiteral("&Debug")));

  QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
  tools->addAction(Action("actOptions"));
  tools->addSeparator();
  for (int slot = 1; slot <= 5; ++slot) tools->addAction(Action(QStringLiteral("actTool%1").arg(slot)));
  tools->addSeparator();
  tools->addAction(Action("actProgrammer"));
  for (const TExternalProgram& program : kExternalPrograms) tools->addAction(Action(QStringLiteral("actExternal") + program.Key));
  tools->addSeparator();
  // The tool windows object belongs to the window; UpdateState finds it with findChild and passes
  // it the open and building flags.
  auto* toolWindows = new tools::ToolWindows(Prompt, this);
  // Gives null when no project is open.
  toolWindows->OpenProject = [this] { return ProjectCommands->IsOpen() ? &ProjectCommands->Project() : nullptr; };
  toolWindows->FillMenu(*tools);
  connect(toolWindows, &tools::ToolWindows::projectEdited, this, &MainWindow::UpdateState);

  QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
  help->addAction(Action("actAbout"));
}

void MainWindow::CreateToolBars() {
  QToolBar* files = addToolBar(QStringLiteral("File"));
  // QMainWindow::saveState needs a toolbar's object name to store its position.
  files->setObjectName(QStringLiteral("FileToolBar"));
  for (const char* name : {"actNewProject", "actNewFile", "actOpen", "actSave", "actSaveAll"}) files->addAction(Action(name));
  files->addSeparator();
  files->addAction(Action("actFind"));

  QToolBar* build = addToolBar(QStringLiteral("Build"));
  build->setObjectName(QStringLiteral("BuildToolBar"));
  build->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
  build->addAction(Action("actBuild"));
  build->addAction(Action("actBuildAll"));
  build->addAction(Action("actCancelBuild"));

  DeviceBar = new DeviceToolBar(this);
  addToolBar(DeviceBar);

  // A row of its own: beside the others the stepping commands fell off the end.
  addToolBarBreak();
  QToolBar* debug = addToolBar(QStringLiteral("Debug"));
  debug->setObjectName(QStringLiteral("DebugToolBar"));
  DebugCommands->FillToolBar(*debug);
}

void MainWindow::WireControllers() {
  EditorCommands->ConnectActions();
  connect(Action("actNewProject"), &QAction::triggered, ProjectCommands, &ProjectController::NewProject);
  connect(Action("actEditProject"), &QAction::triggered, ProjectCommands, &ProjectController::EditProject);
  connect(Action("actSaveProject"), &QAction::triggered, ProjectCommands, &ProjectController::SaveProject);
  connect(Action("actSaveProjectAs"), &QAction::triggered, this, [this] { ProjectCommands->SaveProjectAsDialog(this); });
  connect(Action("actCloseProject"), &QAction::triggered, ProjectCommands, &ProjectController::CloseProject);
  connect(Action("actAddFile"), &QAction::triggered, this, [this] { ProjectCommands->AddFileDialog(this); });
  connect(Action("actRemoveFile"), &QAction::triggered, this, [this] { ProjectCommands->RemoveFileDialog(this); });
  connect(Action("actExit"), &QAction::triggered, this, &QWidget::close);

  connect(Action("actBuild"), &QAction::triggered, this, [this] { StartBuild(false); });
  connect(Action("actBuildAll"), &QAction::triggered, this, [this] { StartBuild(true); });
  connect(Action("actCancelBuild"), &QAction::triggered, BuildCommands, &BuildController::Cancel);
  // The programmer starts only after a build that returned 0, and BuildAndWait blocks until that
  // build ends.
  connect(Action("actBuildProgram"), &QAction::triggered, this, [this] {
    if (BuildAndWait() == 0) ToolCommands->StartProgrammer();
  });
  connect(Action("actAbout"), &QAction::triggered, this, &MainWindow::About);
  connect(Action("actOptions"), &QAction::triggered, this, [this] { ToolCommands->ShowPreferences(this); });
  // Each tool action is handed to the controller, and its slot is captured by value.
  for (size_t slot = 0; slot < Preferences::kToolSlots; ++slot) {
    QAction* tool = Action(QStringLiteral("actTool%1").arg(slot + 1));
    ToolCommands->ToolActions[slot] = tool;
    connect(tool, &QAction::triggered, this, [this, slot] { ToolCommands->RunTool(slot); });
  }
  connect(Action("actProgrammer"), &QAction::triggered, ToolCommands, &ToolController::StartProgrammer);
  for (size_t i = 0; i < kExternalPrograms.size(); ++i) {
    connect(Action(QStringLiteral("actExternal") + kExternalPrograms[i].Key), &QAction::triggered, ToolCommands,
            [this, i] { ToolCommands->RunExternalProgram(i); });
  }
  connect(ToolCommands, &ToolController::applied, this, [this] {
    const Preferences& p = ToolCommands->Prefs;
    // Always wins over Never when both flags are set; with neither flag set, the policy is Ask.
    EditorCommands->ReloadPolicy = p.Has(ofReloadAlways) ? TReloadPolicy::Always
                                   : p.Has(ofReloadNever) ? TReloadPolicy::Never
                                                          : TReloadPolicy::Ask;
    BuildCommands->SetOutputFiles(p.Has(ofGenerateAsm), p.Has(ofGenerateList), p.IncludeCSourceLines);
    ProjectCommands->RestoreOpenFiles = p.RestoreOpenFiles;
    // A tool's new shortcut beats the editors' bindings as the menus' keys do.
    for (CodeEditor* e : Tabs->Editors()) e->ReleaseKeys(CommandKeys());
  });
  connect(ToolCommands, &ToolController::autoSaveDue, this, [this] {
    // An auto-save that falls during a build is skipped, not queued.
    if (!BuildCommands->IsBuilding()) Action("actSaveAll")->trigger();
  });
  connect(Action("actViewStatistics"), &QAction::triggered, this, [this] {
    // The statistics window is modal and is filled from the current project each time it opens.
    StatisticsWindow window(Prompt, this);
    PrepareStatistics(window);
    window.exec();
  });

  connect(Tabs, &EditorTabs::currentEditorChanged, this, [this](CodeEditor* editor) {
    if (editor) {
      // The dynamic property marks an editor whose caret signal is already connected, so a page
      // shown again gets no second connection.
      if (!editor->property("caretWired").toBool()) {
        editor->setProperty("caretWired", true);
        connect(editor, &QsciScintilla::cursorPositionChanged, this, [this](int line, int index) {
          CaretText->setText(QStringLiteral("Ln %1, Col %2").arg(line + 1).arg(index + 1));
        });
      }
      // Each switch to a page moves its file to the front of the recent files.
      Settings.AddRecent(IdeSettings::kRecentFiles, editor->FileName().toStdString());
      UpdateRecentMenus();
    }
    // This also runs with a null editor, so the caption drops the file name when no page is
    // current.
    UpdateState();
  });

  connect(Tabs, &EditorTabs::editorOpened, this, [this](CodeEditor* editor) {
    // New pages take the preferences and give up any key the window's commands use.
    ToolCommands->ApplyToEditor(*editor);
    editor->ReleaseKeys(CommandKeys());
  });
  connect(MessageDock, &MessageWindow::rowActivated, this, &MainWindow::ActivateMessage);
  connect(ProjectDock, &ProjectPanel::fileActivated, this, [this](const QString& name) {
    // A name the project cannot locate is opened as given when that file exists; otherwise nothing
    // happens.
    std::string path = ProjectCommands->Project().Locate(name.toStdString());
    if (path.empty() && FileExists(name.toStdString())) path = name.toStdString();
    if (!path.empty()) Tabs->Open(QString::fromStdString(path));
  });

  connect(ProjectCommands, &ProjectController::projectChanged, this, [this] {
    // The preferences' optimization level is written into the project on each project change.
    ProjectCommands->Project().OptimizationLevel = ToolCommands->Prefs.OptimizationLevel;
    UpdateState();
  });
  connect(ProjectCommands, &ProjectController::recentListsChanged, this, &MainWindow::UpdateRecentMenus);
  connect(ProjectCommands, &ProjectController::messagesCleared, MessageDock, &MessageWindow::Clear);
  connect(ProjectCommands, &ProjectController::deviceSetupNeeded, this, [this] {
    BuildCommands->MarkDeviceSetupNeeded();
    BuildCommands->SetConfigValues(ProjectCommands->Session().ConfigSnapshot);
  });

  connect(BuildCommands, &BuildController::started, this, [this] {
    StatusText->setText(QStringLiteral("Building..."));
    UpdateState();
  });
  connect(BuildCommands, &BuildController::messageAdded, MessageDock, &MessageWindow::Append);
  connect(BuildCommands, &BuildController::messagesCleared, MessageDock, &MessageWindow::Clear);
  // One flag shows and hides both the progress bar and Cancel; the status text changes only while
  // they are visible.
  connect(BuildCommands, &BuildController::progressChanged, this, [this](const QString& text, int percent, bool visible) {
    ProgressBar->setVisible(visible);
    CancelButton->setVisible(visible);
    ProgressBar->setValue(percent);
    if (visible) StatusText->setText(text);
  });
  connect(BuildCommands, &BuildController::preprocessorReported, this, [this](const QString& path) {
    // Preprocessor output opens read-only.
    if (CodeEditor* e = Tabs->Open(path)) e->setReadOnly(true);
  });
  connect(BuildCommands, &BuildController::finished, this, [this](int result) {
    ProgressBar->setVisible(false);
    CancelButton->setVisible(false);
    // The reason for a silent failure, stored as Windows-1252 text, is appended to "Build failed".
    const std::string& silent = BuildCommands->Pipeline().SilentFailure;
    StatusText->setText(result == 0 ? QStringLiteral("Build succeeded")
                                    : QStringLiteral("Build failed") +
                                          (silent.empty() ? QString() : QStringLiteral(": ") + DecodeCp1252(silent)));
    // The output files are listed only after a successful build.
    if (result == 0) ProjectDock->ShowOutputFiles(ProjectCommands->Project());
    DebugCommands->BuildFinished(result);
    UpdateState();
  });
  // The build asks for a file's page to be saved, which happens only when that file is open and
  // modified.
  BuildCommands->SaveEditor = [this](const std::string& file) {
    if (CodeEditor* e = Tabs->Find(QString::fromStdString(file))) {
      if (e->isModified()) Tabs->SaveEditor(e);
    }
  };

  connect(Devices, &DeviceCatalog::finished, this, &MainWindow::FillDeviceBox);
  connect(DeviceBar, &DeviceToolBar::deviceChosen, this, [this](const QString& device) {
    ProjectCommands->SetDevice(device);
    // The box is filled again so it shows the project's new device.
    FillDeviceBox();
  });
  connect(DeviceBar, &DeviceToolBar::clockEdited, ProjectCommands, &ProjectController::SetClockText);
  connect(DeviceBar, &DeviceToolBar::buildTypeChosen, ProjectCommands, &ProjectController::ChooseBuildType);
}

void MainWindow::FillDeviceBox() {
  std::vector<std::string> recent = Settings.Recent(IdeSettings::kRecentDevices);
  // Found devices are arranged together with the recent devices; the controller keeps the list,
  // which the wizard reuses.
  ProjectCommands->Devices = ArrangeDeviceList(Devices->Found(), recent);
  DeviceBar->SetDevices(ProjectCommands->Devices, ProjectCommands->Project().DeviceName);
}

void MainWindow::UpdateState() {
  const TProjectInfo& project = ProjectCommands->Project();
  bool open = !project.ProjectName.empty();
  bool building = BuildCommands->IsBuilding();
  QString caption = QStringLiteral("DedavI");
  // Example: project "Blink" with unsaved changes and current page "main.c" gives "DedavI - Blink*
  // - [main.c]".
  if (open) caption += QStringLiteral(" - ") + DecodeCp1252(project.ProjectName) + (project.Modified ? "*" : "");
  if (CodeEditor* e = Tabs->Current()) caption += QStringLiteral(" - [") + e->FileName() + "]";
  setWindowTitle(caption);

  Action("actBuild")->setEnabled(open && !building);
  Action("actBuildAll")->setEnabled(open && !building);
  Action("actBuildProgram")->setEnabled(open && !building);
  Action("actProgrammer")->setEnabled(open && !building);
  Action("actCancelBuild")->setEnabled(building);
  for (const char* name : {"actEditProject", "actSaveProject", "actSaveProjectAs", "actAddFile", "actRemoveFile"})
    Action(name)->setEnabled(open && !building);
  Action("actViewStatistics")->setEnabled(open && !building);
  // Close Project depends on the main unit, not the project name.
  Action("actCloseProject")->setEnabled(!project.MainUnit.empty() && !building);
  Action("actNewProject")->setEnabled(!building);
  findChild<tools::ToolWindows*>()->UpdateActions(open, building);
  EditorCommands->UpdateActions();
  DebugCommands->UpdateActions();

  if (open) {
    ProjectDock->ShowProject(project);
    // The output files are listed only when the HEX file exists.
    if (FileExists(project.HexFileName)) ProjectDock->ShowOutputFiles(project);
  } else {
    ProjectDock->Clear();
  }
  // The device and clock stay as the program being debugged was built.
  DeviceBar->ShowProject(project, open, building || DebugCommands->DebugMode());
}

void MainWindow::UpdateRecentMenus() {
  auto fill = [this](QMenu* menu, const char* list, bool project) {
    // Each menu is rebuilt from scratch, and each lambda holds its own decoded path, so it stays
    // valid after entries is gone.
    menu->clear();
    std::vector<std::string> entries = Settings.Recent(list);
    for (size_t i = 0; i < entries.size(); ++i) {
      QString path = DecodeCp1252(entries[i]);
      QAction* a = menu->addAction(DecodeCp1252(RecentMenuCaption(i, entries[i])));
      connect(a, &QAction::triggered, this, [this, path, project] {
        if (project) {
          ProjectCommands->OpenProject(path);
        } else {
          OpenFile(path);
        }
      });
    }
    // An empty list disables the submenu.
    menu->setEnabled(!entries.empty());
  };
  fill(RecentProjectsMenu, IdeSettings::kRecentProjects, true);
  fill(RecentFilesMenu, IdeSettings::kRecentFiles, false);
}

bool MainWindow::OpenFile(const QString& path) { return EditorCommands->OpenFile(path); }

void MainWindow::StartUp(const QStringList& args) {
  SplashScreen = new StartupSplash(*Devices);
  SplashScreen->setAttribute(Qt::WA_DeleteOnClose);
  // WA_DeleteOnClose deletes the splash when it closes, and this handler clears the pointer the
  // destructor checks.
  connect(SplashScreen, &QObject::destroyed, this, [this] { SplashScreen = nullptr; });
  connect(SplashScreen, &StartupSplash::done, this, [this, args] {
    show();
    OpenArguments(args, CurrentPreferences().RestoreLastProject);
    // Its window answers events while it reads, and the splash that sent this is deleted on
    // closing: the load waits until this handler has returned.
    QTimer::singleShot(0, this, [this] { DebugCommands->LoadDeviceDatabase(IncludeTrailingSlash(ProgramFolder()) + "Defs"); });
  });
  SplashScreen->show();
}

void MainWindow::OpenArguments(const QStringList& args, bool lastProjectWhenNone) {
  bool opened = false;
  for (const QString& arg : args) {
    // OpenFile is called before the "or", so every file argument is opened even after one has
    // succeeded.
    if (QFileInfo(arg).isFile()) opened = OpenFile(arg) || opened;
  }
  // The last project opens only when there are no arguments at all; arguments that were not files
  // still stop it.
  if (!opened && args.isEmpty() && lastProjectWhenNone) {
    std::string last = Settings.LastProject();
    if (!last.empty() && FileExists(last)) ProjectCommands->OpenProject(QString::fromStdString(last));
  }
  raise();
  activateWindow();
}

void MainWindow::StartBuild(bool all) {
  // A second Build while one is running is ignored.
  if (BuildCommands->IsBuilding()) return;
  // Unsaved header files are saved before any compile sees them.
  Tabs->SaveAll();
  // The project's configuration snapshot is passed along with each start.
  BuildCommands->SetConfigValues(ProjectCommands->Session().ConfigSnapshot);
  BuildCommands->Start(all);
}

int MainWindow::BuildAndWait(bool all) {
  // Returns the result of the build, 0 meaning success, once it has ended.
  StartBuild(all);
  return BuildCommands->WaitForFinished();
}

void MainWindow::ActivateMessage(int row) {
  TMessageRowView view = MessageDock->RowAt(row);
  // Rows without a unit do nothing; the unit is located in Windows-1252, the encoding the
  // project's names use.
  if (view.Unit.isEmpty()) return;
  std::string path = ProjectCommands->Project().Locate(EncodeCp1252(view.Unit));
  if (path.empty()) return;
  CodeEditor* e = Tabs->Open(QString::fromStdString(path));
  if (!e) return;
  if (view.Line != 0) {
    MessageDock->SetLineColumn(row, QString::number(view.Line) + QStringLiteral(":0"));
    e->GoToLine(view.Line);
  }
  e->setFocus();
}

void MainWindow::PrepareStatistics(StatisticsWindow& window) const {
  const TProjectInfo& project = ProjectCommands->Project();
  window.DbgPath = DecodeCp1252(project.DbgFileName);
  window.DeviceName = DecodeCp1252(project.DeviceName);
  window.CallerTablePath = DecodeCp1252(project.CallerTableFileName());
  // AppDir falls back to the program folder when the project gives none.
  window.AppDir = DecodeCp1252(project.AppDir.empty() ? ProgramFolder() : project.AppDir);
}

void MainWindow::About() {
  QMessageBox::about(this, QStringLiteral("About DedavI"),
                     QStringLiteral("<b>DedavI</b><br>C compiler, linker and simulators for 8-bit PIC16 and PIC18 "
                                    "microcontrollers."));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // A running build is cancelled and awaited before anything closes.
  if (BuildCommands->IsBuilding()) {
    BuildCommands->Cancel();
    BuildCommands->WaitForFinished();
  }
  const TProjectInfo& project = ProjectCommands->Project();
  if (!project.ProjectName.empty()) {
    // With a project open, CloseProject handles its pages; a refusal on either path keeps the
    // window open.
    if (!ProjectCommands->CloseProject()) {
      event->ignore();
      return;
    }
  } else if (!Tabs->CloseAll()) {
    event->ignore();
    return;
  }
  // The placement and settings are saved only once closing is certain.
  SaveWindowPlacement(*this, {ProjectDock, ReferenceDock, MessageDock}, Settings.Main());
  Settings.Save();
  event->accept();
}

}  // namespace dedavi::ide
