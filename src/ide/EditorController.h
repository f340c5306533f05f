#pragma once
// The file and editor-page commands: new, open, save, save as, save all, close, print, the
// clipboard and undo, comment, find and replace, go to line, and the pages of files that another
// program changed on disk. The window only hands over its actions.

#include <QObject>
#include <QString>

class QAction;
class QFileSystemWatcher;
class QWidget;

namespace dedavi {
class IUserPrompt;
}

namespace dedavi::ide {

class CodeEditor;
class EditorTabs;
class FindReplaceDialog;
class ProjectController;

// What to do with an open page whose file another program changed.
enum class TReloadPolicy { Ask, Always, Never };

class EditorController : public QObject {
  Q_OBJECT

 public:
  // `window` parents the dialogs and holds the actions (found by object name).
  EditorController(IUserPrompt& prompt, EditorTabs& editors, ProjectController& projects, QWidget& window);

  // Connects the actions of `window` that this controller serves.
  void ConnectActions();
  // Enables the commands that need an editor page.
  void UpdateActions();

  // A project opens as a project, anything else in an editor page; false (with a message) when
  // the file is missing or unreadable.
  bool OpenFile(const QString& path);
  bool SaveCurrent();
  bool SaveCurrentAs(const QString& path);
  bool SaveAll();
  void GoToLine(int line);

  TReloadPolicy ReloadPolicy = TReloadPolicy::Ask;
  // Looks at every watched page now (the watcher's signal does this on its own).
  void CheckChangedFiles();

  FindReplaceDialog* Finder() const { return FindDialog; }

 signals:
  // "Save As" gave the current page another file.
  void pageRenamed();

 private:
  QAction* Action(const char* name) const;
  void OpenDialog();
  void NewFileDialog();
  void SaveAsDialog();
  void GoToLineDialog();
  void Print(bool preview);
  void Watch(CodeEditor* editor);
  void FileChangedOnDisk(const QString& path);

  IUserPrompt& Prompt;
  EditorTabs& Editors;
  ProjectController& Projects;
  QWidget& Window;
  FindReplaceDialog* FindDialog;
  QFileSystemWatcher* Watcher;
  bool AskingReload = false;
};

}  // namespace dedavi::ide
