/*
 * Routes the window's file and editing commands to the tab widget, the current editor page and the
 * project controller, and watches each page's file on disk. The constructor ties page opening to
 * the file watcher and page switching to the find dialog. ConnectActions then binds the window's
 * actions, found by object name, and UpdateActions enables the page commands only while a page is
 * current. Saving goes through EditorTabs and also saves the project when it is marked modified. A
 * change on disk arrives as a queued watcher signal and ends in CheckChangedFiles, which reloads,
 * asks or keeps each changed page according to ReloadPolicy.
 */
#include "ide/EditorController.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QInputDialog>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <Qsci/qscilexer.h>
#include <QTextDocument>
#include <QTimer>

#include "ide/CodeEditor.h"
#include "ide/EditorTabs.h"
#include "ide/FindReplaceDialog.h"
#include "ide/ProjectController.h"
#include "ide/TextCodec.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {
namespace {

// The open filter puts sources and headers in one entry, while the save filter gives each file
// kind its own entry; both use the file dialog's ";;" separated format.
const char kOpenFilter[] = "C File (*.c *.h);;DedavI project (*.raz);;All Files (*)";
const char kSaveFilter[] = "C File (*.c);;C Header (*.h);;DedavI Project File (*.raz);;All Files (*)";

// The commands that work on the current page.
const char* const kPageActions[] = {"actSave",    "actSaveAs",   "actCloseFile", "actPrint",    "actPrintPreview",
                                    "actUndo",    "actRedo",     "actCut",       "actCopy",     "actPaste",
                                    "actSelectAll", "actComment", "actUncomment", "actFind",    "actFindNext",
                                    "actReplace", "actGoToLine"};

}  // namespace

// The controller is a child of the window, so it is deleted with it; the find dialog is parented
// to the window and the watcher to this controller.
EditorController::EditorController(IUserPrompt& prompt, EditorTabs& editors, ProjectController& projects,
                                   QWidget& window)
    : QObject(&window),
      Prompt(prompt),
      Editors(editors),
      Projects(projects),
      Window(window),
      FindDialog(new FindReplaceDialog(&window)),
      Watcher(new QFileSystemWatcher(this)) {
  // Only pages opened after this connection get their file watched.
  connect(&Editors, &EditorTabs::editorOpened, this, &EditorController::Watch);
  // Queued: a program that writes a file in several steps has finished by then.
  connect(Watcher, &QFileSystemWatcher::fileChanged, this, &EditorController::FileChangedOnDisk, Qt::QueuedConnection);
  // On a page switch the find dialog is pointed at the new editor and hidden at once, so switching
  // never brings it up; when the last page closes the editor is null and the dialog is left alone.
  connect(&Editors, &EditorTabs::currentEditorChanged, this, [this](CodeEditor* editor) {
    if (!editor) return;
    FindDialog->ShowFor(editor, false);
    FindDialog->hide();
  });
}

// Searches all of the window's descendants by object name; a name with no such action gives null.
QAction* EditorController::Action(const char* name) const {
  return Window.findChild<QAction*>(QString::fromLatin1(name));
}

void EditorController::ConnectActions() {
  connect(Action("actNewFile"), &QAction::triggered, this, &EditorController::NewFileDialog);
  connect(Action("actOpen"), &QAction::triggered, this, &EditorController::OpenDialog);
  connect(Action("actSave"), &QAction::triggered, this, &EditorController::SaveCurrent);
  connect(Action("actSaveAs"), &QAction::triggered, this, &EditorController::SaveAsDialog);
  connect(Action("actSaveAll"), &QAction::triggered, this, &EditorController::SaveAll);
  // currentIndex() is -1 when no page is open, so the command then does nothing.
  connect(Action("actCloseFile"), &QAction::triggered, this, [this] {
    if (Editors.currentIndex() >= 0) Editors.ClosePage(Editors.currentIndex());
  });
  connect(Action("actPrint"), &QAction::triggered, this, [this] { Print(false); });
  connect(Action("actPrintPreview"), &QAction::triggered, this, [this] { Print(true); });

  // Binds an action to a command that runs on the page that is current when the action fires, not
  // when it was connected; with no page open it does nothing.
  auto onEditor = [this](const char* name, auto command) {
    connect(Action(name), &QAction::triggered, this, [this, command] {
      if (CodeEditor* e = Editors.Current()) command(*e);
    });
  };
  onEditor("actUndo", [](CodeEditor& e) { e.undo(); });
  onEditor("actRedo", [](CodeEditor& e) { e.redo(); });
  onEditor("actCut", [](CodeEditor& e) { e.cut(); });
  onEditor("actCopy", [](CodeEditor& e) { e.copy(); });
  onEditor("actPaste", [](CodeEditor& e) { e.paste(); });
  onEditor("actSelectAll", [](CodeEditor& e) { e.selectAll(true); });
  onEditor("actComment", [](CodeEditor& e) { e.Comment(); });
  onEditor("actUncomment", [](CodeEditor& e) { e.Uncomment(); });
  connect(Action("actFind"), &QAction::triggered, this, [this] { FindDialog->ShowFor(Editors.Current(), false); });
  connect(Action("actReplace"), &QAction::triggered, this, [this] { FindDialog->ShowFor(Editors.Current(), true); });
  // Find Next goes straight to the dialog and works on whichever editor the dialog was last given.
  connect(Action("actFindNext"), &QAction::triggered, FindDialog, &FindReplaceDialog::FindNext);
  connect(Action("actGoToLine"), &QAction::triggered, this, &EditorController::GoToLineDialog);
}

// The same list is used for every page command, so all of them are on or off together.
void EditorController::UpdateActions() {
  bool editor = Editors.Current() != nullptr;
  for (const char* name : kPageActions) Action(name)->setEnabled(editor);
}

// Paths are made absolute so EditorTabs::Find recognises an already open page. The suffix test
// ignores case, so "Blink.RAZ" opens as a project rather than in a page.
bool EditorController::OpenFile(const QString& path) {
  QFileInfo info(path);
  if (!info.exists()) {
    Prompt.ShowMessage(TPromptIcon::Error, "File \"" + path.toStdString() + "\" was not found.");
    return false;
  }
  if (info.suffix().compare(QStringLiteral("raz"), Qt::CaseInsensitive) == 0)
    return Projects.OpenProject(info.absoluteFilePath());
  return Editors.Open(info.absoluteFilePath()) != nullptr;
}

// A cancelled dialog returns an empty list and nothing opens; otherwise each file is opened in
// turn, and each failure shows its own message.
void EditorController::OpenDialog() {
  QStringList files = QFileDialog::getOpenFileNames(&Window, QStringLiteral("Open"),
                                                    DecodeCp1252(Projects.Project().ProjectDir),
                                                    QString::fromLatin1(kOpenFilter));
  for (const QString& f : files) OpenFile(f);
}

void EditorController::NewFileDialog() {
  QString path = QFileDialog::getSaveFileName(&Window, QStringLiteral("New File"),
                                              DecodeCp1252(Projects.Project().ProjectDir),
                                              QString::fromLatin1(kSaveFilter));
  if (path.isEmpty()) return;
  // Only a name with no suffix gets ".c": "main" becomes "main.c", while "main.txt" is kept as
  // typed.
  if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".c");
  Editors.OpenNew(path);
}

bool EditorController::SaveCurrent() {
  bool ok = true;
  if (CodeEditor* e = Editors.Current()) ok = Editors.SaveEditor(e);
  // SaveProject is evaluated before `ok`, so the project is still saved when the page's save
  // failed; the result is false if either failed.
  if (Projects.Project().Modified) ok = Projects.SaveProject() && ok;
  return ok;
}

bool EditorController::SaveAll() {
  // Saves every modified page, then the project, on the same terms as SaveCurrent.
  bool ok = Editors.SaveAll();
  if (Projects.Project().Modified) ok = Projects.SaveProject() && ok;
  return ok;
}

void EditorController::SaveAsDialog() {
  CodeEditor* e = Editors.Current();
  if (!e) return;
  QString path = QFileDialog::getSaveFileName(&Window, QStringLiteral("Save As"), e->FileName(),
                                              QString::fromLatin1(kSaveFilter));
  if (!path.isEmpty()) SaveCurrentAs(path);
}

// On success the watch moves from the old file to the new one. FileName() is read after Save, so
// the watch, caption and tooltip follow the name the page has now.
bool EditorController::SaveCurrentAs(const QString& path) {
  CodeEditor* e = Editors.Current();
  if (!e) return false;
  QString old = e->FileName();
  if (!e->Save(path)) {
    Prompt.ShowMessage(TPromptIcon::Error, "Error writing to \"" + path.toStdString() + "\".");
    return false;
  }
  // A page that never had a file has an empty old name and nothing to unwatch.
  if (!old.isEmpty()) Watcher->removePath(old);
  Watcher->addPath(e->FileName());
  Editors.setTabText(Editors.indexOf(e), e->BareName());
  Editors.setTabToolTip(Editors.indexOf(e), e->FileName());
  emit pageRenamed();
  return true;
}

void EditorController::GoToLineDialog() {
  CodeEditor* e = Editors.Current();
  if (!e) return;
  int line = 0;
  int index = 0;
  e->getCursorPosition(&line, &index);
  bool ok = false;
  int target = QInputDialog::getInt(&Window, QStringLiteral("Go to Line"), QStringLiteral("&Line number:"), line + 1, 1,
                                    std::max(1, e->lines()), 1, &ok);
  if (ok) GoToLine(target);
}

void EditorController::GoToLine(int line) {
  if (CodeEditor* e = Editors.Current()) {
    e->GoToLine(line);
    // Focus goes back to the editor so typing continues at the new line.
    e->setFocus();
  }
}

void EditorController::Print(bool preview) {
  CodeEditor* e = Editors.Current();
  if (!e) return;
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(e->BareName());
  // Prints a plain-text copy in the lexer's default font, or the application default when the page
  // has no lexer.
  auto print = [e](QPrinter* p) {
    // The editor's own text, fixed pitch, as many lines as fit on each page.
    QTextDocument doc;
    QFont font = e->lexer() ? e->lexer()->defaultFont() : QFont();
    doc.setDefaultFont(font);
    doc.setPlainText(e->text());
    doc.print(p);
  };
  if (preview) {
    QPrintPreviewDialog dialog(&printer, &Window);
    // The preview calls the lambda each time it needs pages drawn; the plain print dialog prints
    // only when accepted.
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, print);
    dialog.exec();
  } else {
    QPrintDialog dialog(&printer, &Window);
    if (dialog.exec() == QDialog::Accepted) print(&printer);
  }
}

void EditorController::Watch(CodeEditor* editor) {
  // Only an existing file is added, because a missing path cannot be watched.
  if (!editor->FileName().isEmpty() && QFileInfo::exists(editor->FileName())) Watcher->addPath(editor->FileName());
  // The path is captured when the page opens. The watcher is the connection's context, so the
  // lambda does not run once the watcher is gone.
  connect(editor, &QObject::destroyed, Watcher, [watcher = Watcher, path = editor->FileName()] {
    watcher->removePath(path);
  });
}

// The path is ignored: one pass checks every page anyway.
void EditorController::FileChangedOnDisk(const QString&) { CheckChangedFiles(); }

void EditorController::CheckChangedFiles() {
  // A question is on screen: the answer's reload must not be asked about again meanwhile.
  if (AskingReload) return;
  // The flag is cleared only after the whole pass, so a check started while any question is open
  // returns at once.
  AskingReload = true;
  for (CodeEditor* e : Editors.Editors()) {
    // Programs that save by replacing the file drop it from the watch list.
    if (QFileInfo::exists(e->FileName()) && !Watcher->files().contains(e->FileName())) Watcher->addPath(e->FileName());
    if (!e->ChangedOnDisk()) continue;
    bool reload = false;
    // Unsaved edits are never thrown away unasked, whatever the policy.
    if (ReloadPolicy == TReloadPolicy::Always && !e->isModified()) {
      reload = true;
    } else if (ReloadPolicy != TReloadPolicy::Never) {
      std::string text = "\"" + e->FileName().toStdString() + "\" was changed by another program. Reload it?";
      if (e->isModified()) text += " The changes made here will be lost.";
      reload = Prompt.Ask(text, TPromptButtons::YesNo, TPromptAnswer::Yes) == TPromptAnswer::Yes;
    }
    if (reload) {
      // When reload fails the page is not marked as matching the disk.
      if (!e->Reload()) Prompt.ShowMessage(TPromptIcon::Error, "Cannot open file \"" + e->FileName().toStdString() + "\".");
    } else {
      // Asked once per change, not again until the file changes anew.
      e->AcceptDiskState();
    }
  }
  AskingReload = false;
}

}  // namespace dedavi::ide
