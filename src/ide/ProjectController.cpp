/*
 * Carries out the project commands on the window side by delegating each one to the
 * TProjectSession built in the constructor, then emitting projectChanged so the window refreshes.
 * Through the IProjectHost callbacks, that session opens and closes editor pages, updates the
 * recent lists in IdeSettings and runs the wizard dialog, and each of these callbacks is turned
 * into one of this class's signals. When a project closes, CloseAllEditors stores its open pages
 * under the project file name, and OpenProject reads them back if RestoreOpenFiles is set. AddFile
 * and RemoveFile edit the project's file lists directly and mark the project Modified.
 */
#include "ide/ProjectController.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>

#include <algorithm>

#include "ide/CodeEditor.h"
#include "ide/EditorTabs.h"
#include "ide/IdeSettings.h"
#include "ide/TextCodec.h"
#include "link/Processor.h"
#include "project/Paths.h"
#include "project/ProjectFile.h"
#include "project/ProjectWizard.h"
#include "project/TextUtil.h"

namespace dedavi::ide {

// The session is given this object as its host. Editors, Settings and Prompt are declared before
// ProjectSession, so they are already bound when the session is built.
ProjectController::ProjectController(const std::string& appDir, EditorTabs& editors, IdeSettings& settings,
                                     IUserPrompt& prompt, QObject* parent)
    : QObject(parent),
      Editors(editors),
      Settings(settings),
      Prompt(prompt),
      ProjectSession(std::make_unique<TProjectSession>(appDir, *this, prompt, DefinitionConfigLines(appDir))) {}

ProjectController::~ProjectController() = default;

bool ProjectController::OpenProject(const QString& path) {
  // A project that is already open is closed first. If that Close returns false, nothing is
  // opened, no signal is emitted and the call returns false.
  if (!ProjectSession->Project.ProjectFileName.empty() && !ProjectSession->Close()) return false;
  bool ok = ProjectSession->Open(path.toStdString());
  // Pages are restored only after a successful Open. The list comes from the settings entry that
  // CloseAllEditors wrote under this project file name.
  if (ok && RestoreOpenFiles) {
    IdeSettings::TOpenFiles open = Settings.OpenFiles(Project().ProjectFileName);
    CodeEditor* front = nullptr;
    for (const std::string& file : open.Files) {
      // Files deleted since are simply left out.
      if (!FileExists(file)) continue;
      CodeEditor* editor = Editors.Open(QString::fromStdString(file));
      // The page whose file matches the stored current file (compared with SameText) is brought to
      // the front once every file has been opened.
      if (editor && SameText(file, open.Current)) front = editor;
    }
    if (front) Editors.setCurrentWidget(front);
  }
  // This is emitted whether or not Open succeeded, so captions and boxes refresh in both cases.
  emit projectChanged();
  return ok;
}

bool ProjectController::SaveProject() {
  bool ok = ProjectSession->Save();
  emit projectChanged();
  return ok;
}

bool ProjectController::SaveProjectAs(const QString& newPath) {
  bool ok = ProjectSession->SaveAs(newPath.toStdString());
  emit projectChanged();
  return ok;
}

bool ProjectController::CloseProject() {
  bool ok = ProjectSession->Close();
  // projectClosed is sent only when the session really closed, but projectChanged is sent either
  // way.
  if (ok) emit projectClosed();
  emit projectChanged();
  return ok;
}

bool ProjectController::NewProject() {
  bool ok = ProjectSession->NewProject();
  emit projectChanged();
  return ok;
}

bool ProjectController::EditProject() {
  bool ok = ProjectSession->EditProject();
  emit projectChanged();
  return ok;
}

void ProjectController::AddFile(const QString& path) {
  TProjectInfo& project = Project();
  // Headers are chosen by an ".h" extension, compared with SameText, and every other file goes to
  // ProjectFiles.
  std::string file = AbsoluteLocalPath(path.toStdString());
  bool header = SameText(ExtractFileExt(file), ".h");
  std::vector<std::string>& list = header ? project.HeaderFiles : project.ProjectFiles;
  // Sources in the project folder are listed by name, so the project can move.
  std::string entry = !header && SameText(ExtractFilePath(file), project.ProjectDir) ? ExtractFileName(file) : file;
  // A file already listed, compared with SameText against the stored entry, is ignored without
  // marking the project modified or emitting anything.
  if (std::any_of(list.begin(), list.end(), [&](const std::string& e) { return SameText(e, entry); })) return;
  list.push_back(entry);
  // The first source added to a project that has no main unit becomes its main unit.
  if (!header && project.MainUnit.empty()) project.MainUnit = entry;
  project.Modified = true;
  ProjectShown(project);
  emit projectChanged();
}

void ProjectController::RemoveFile(const QString& name) {
  TProjectInfo& project = Project();
  std::string entry = name.toStdString();
  // The name must equal an entry as it is stored, for example the bare name of a source in the
  // project folder. It is removed from all four lists.
  for (std::vector<std::string>* list : {&project.ProjectFiles, &project.HeaderFiles, &project.ObjLibFiles, &project.PLDFiles}) {
    auto before = list->size();
    std::erase_if(*list, [&](const std::string& e) { return SameText(e, entry); });
    // Modified is set only when a list actually shrank, but the project is re-shown and signalled
    // even when nothing matched.
    if (list->size() != before) project.Modified = true;
  }
  ProjectShown(project);
  emit projectChanged();
}

void ProjectController::SetDevice(const QString& device) {
  std::string name = device.toStdString();
  // Empty names, the separator entry of the device list and the current device are all ignored.
  if (name.empty() || name == TProjectWizard::kDeviceSeparator || SameText(name, Project().DeviceName)) return;
  AddRecentDevice(name);
  // The device goes into the recent list even when no project is open, but only an open project
  // takes the new name.
  if (Project().ProjectName.empty()) return;
  Project().SetDeviceName(UpperCase(name));
  // The library folder of the search path follows the family.
  for (std::string& folder : Project().SearchPath) {
    for (const char* lib : {"Uses/p16/", "Uses/p18/"}) {
      // A search folder that equals AppDir plus one of the two family library folders is replaced
      // by AppDir plus the new device's LibraryFolder().
      if (SameText(folder, Project().AppDir + lib)) folder = Project().AppDir + Project().LibraryFolder();
    }
  }
  // This runs after SetDeviceName, so the wizard and the copied configuration values follow the
  // new device.
  ProjectSession->Wizard.FillFromProject(Project(), Devices);
  ProjectSession->CopyConfigValues();
  emit deviceSetupNeeded();
  emit projectChanged();
}

void ProjectController::SetClockText(const QString& text) {
  double mhz = 0;
  // Text that ClockFromText cannot parse, or a clock equal to the current one, changes nothing and
  // sends no signal.
  if (!ClockFromText(text.toStdString(), mhz) || mhz == Project().DeviceClock) return;
  Project().SetDeviceClock(mhz);
  emit deviceSetupNeeded();
  emit projectChanged();
}

void ProjectController::ChooseBuildType(int type) {
  if (type == Project().BuildType) return;
  ProjectSession->ChooseBuildType(type);
  emit deviceSetupNeeded();
  emit projectChanged();
}

void ProjectController::SaveProjectAsDialog(QWidget* parent) {
  QString path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save Project As"),
                                              DecodeCp1252(Project().ProjectFileName),
                                              QStringLiteral("DedavI Project File (*.raz)"));
  // A name without a suffix gets the project extension, so "C:/p/blink" becomes "C:/p/blink.raz".
  if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".raz");
  SaveProjectAs(path);
}

void ProjectController::AddFileDialog(QWidget* parent) {
  QStringList files = QFileDialog::getOpenFileNames(parent, QStringLiteral("Add File to Project"),
                                                    DecodeCp1252(Project().ProjectDir),
                                                    QStringLiteral("C File (*.c *.h);;All Files (*)"));
  for (const QString& f : files) AddFile(f);
}

void ProjectController::RemoveFileDialog(QWidget* parent) {
  QStringList names;
  const TProjectInfo& project = Project();
  // The choices are the entries exactly as stored in the four lists, so the chosen one can be
  // passed straight to RemoveFile.
  for (const auto* list : {&project.ProjectFiles, &project.HeaderFiles, &project.ObjLibFiles, &project.PLDFiles})
    for (const std::string& f : *list) names << DecodeCp1252(f);
  if (names.isEmpty()) return;
  bool ok = false;
  QString chosen = QInputDialog::getItem(parent, QStringLiteral("Remove File"), QStringLiteral("File to remove:"), names, 0,
                                         false, &ok);
  if (ok) RemoveFile(chosen);
}

void ProjectController::OpenEditor(const std::string& path) { Editors.Open(QString::fromStdString(path)); }

bool ProjectController::CloseAllEditors() {
  // Open pages are recorded only for a project that has a file name. The result is whatever
  // CloseAll returns.
  if (!Project().ProjectFileName.empty()) {
    IdeSettings::TOpenFiles open;
    for (CodeEditor* editor : Editors.Editors()) {
      // A page of the build's own (the preprocessor's report) is not the user's.
      if (!editor->isReadOnly()) open.Files.push_back(editor->FileName().toStdString());
    }
    // The current page is recorded even if it is read-only. OpenProject then finds no match for
    // it, and no page is brought to the front.
    if (CodeEditor* current = Editors.Current()) open.Current = current->FileName().toStdString();
    Settings.SetOpenFiles(Project().ProjectFileName, open);
  }
  return Editors.CloseAll();
}

bool ProjectController::SaveMainSource(const std::string& path) {
  CodeEditor* editor = Editors.Find(QString::fromStdString(path));
  // A page already open for the path is reused. Otherwise an existing file is opened, or a new
  // page is created under that name.
  if (!editor) editor = FileExists(path) ? Editors.Open(QString::fromStdString(path)) : Editors.OpenNew(QString::fromStdString(path));
  if (!editor || !editor->Save()) return false;
  editor->clear();
  return true;
}

void ProjectController::StoreLastProject(const std::string& path) {
  Settings.SetLastProject(path);
  // Unlike AddRecentProject, this leaves the recent list unchanged and emits no signal.
  Settings.Save();
}

void ProjectController::AddRecentProject(const std::string& path) {
  Settings.AddRecent(IdeSettings::kRecentProjects, path);
  Settings.SetLastProject(path);
  Settings.Save();
  emit recentListsChanged();
}

void ProjectController::AddRecentDevice(const std::string& device) {
  // This updates only the in-memory recent list: the settings are not saved here.
  Settings.AddRecent(IdeSettings::kRecentDevices, device);
  emit recentListsChanged();
}

bool ProjectController::RunWizard(TProjectWizard& wizard, IUserPrompt& prompt) {
  // When no dialog is set, the wizard's own Confirm decides.
  if (WizardDialog) return WizardDialog(wizard, prompt);
  return wizard.Confirm(prompt);
}

void ProjectController::DeviceSetup(const TProjectInfo&) { emit deviceSetupNeeded(); }

void ProjectController::ProjectShown(const TProjectInfo&) { emit projectChanged(); }

void ProjectController::ProjectTreeCleared() { emit projectChanged(); }

}  // namespace dedavi::ide
