#pragma once
// The project commands: open, new, edit, save, save as, close, add and remove files. The flows
// are the core's project session; this class is its host on the window side (editor pages,
// recent lists, device list, wizard dialog) and tells the window what changed through signals.

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

#include "project/ProjectCommands.h"

class QWidget;

namespace dedavi::ide {

class EditorTabs;
class IdeSettings;

class ProjectController : public QObject, public IProjectHost {
  Q_OBJECT

 public:
  ProjectController(const std::string& appDir, EditorTabs& editors, IdeSettings& settings, IUserPrompt& prompt,
                    QObject* parent = nullptr);
  ~ProjectController() override;

  TProjectSession& Session() { return *ProjectSession; }
  TProjectInfo& Project() { return ProjectSession->Project; }
  bool IsOpen() const { return !ProjectSession->Project.MainUnit.empty() || !ProjectSession->Project.ProjectName.empty(); }

  bool OpenProject(const QString& path);
  bool SaveProject();
  bool SaveProjectAs(const QString& newPath);
  bool CloseProject();
  bool NewProject();
  bool EditProject();
  void AddFile(const QString& path);
  void RemoveFile(const QString& name);
  // The same with the file dialogs (parented to `parent`) asking which file.
  void SaveProjectAsDialog(QWidget* parent);
  void AddFileDialog(QWidget* parent);
  void RemoveFileDialog(QWidget* parent);
  void SetDevice(const QString& device);
  void SetClockText(const QString& text);
  void ChooseBuildType(int type);

  // The main window's device list (recent first, separator, all found).
  std::vector<std::string> Devices;
  // The wizard dialog; without one the wizard counts as confirmed as filled.
  std::function<bool(TProjectWizard&, IUserPrompt&)> WizardDialog;
  std::vector<std::string> SearchFolders;  // the preferences' search folders
  // "Restore &All Opened Files": the pages open when the project closed come back with it.
  bool RestoreOpenFiles = false;

  // IProjectHost
  void OpenEditor(const std::string& path) override;
  bool CloseAllEditors() override;
  bool SaveMainSource(const std::string& path) override;
  void ClearMessages() override { emit messagesCleared(); }
  void StoreLastProject(const std::string& path) override;
  void AddRecentProject(const std::string& path) override;
  void AddRecentDevice(const std::string& device) override;
  std::vector<std::string> DeviceList() override { return Devices; }
  std::vector<std::string> PreferenceSearchFolders() override { return SearchFolders; }
  bool RunWizard(TProjectWizard& wizard, IUserPrompt& prompt) override;
  void DeviceSetup(const TProjectInfo& project) override;
  void ProjectShown(const TProjectInfo& project) override;
  void ProjectTreeCleared() override;

 signals:
  void projectChanged();   // opened, created, edited, saved or closed: refresh captions and boxes
  void projectClosed();
  void messagesCleared();
  void deviceSetupNeeded();
  void recentListsChanged();

 private:
  EditorTabs& Editors;
  IdeSettings& Settings;
  IUserPrompt& Prompt;
  std::unique_ptr<TProjectSession> ProjectSession;
};

}  // namespace dedavi::ide
