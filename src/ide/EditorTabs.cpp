/*
 * Keeps one CodeEditor per tab, with at most one page per file, and asks before closing a modified
 * page. Open and OpenNew first look for a page whose absolute file name matches, ignoring case,
 * and only bring it forward. Otherwise they create an editor, load or save it, and AddPage ties
 * its modified flag to the tab caption and announces it through editorOpened. Failed saves and
 * loads are reported through the prompt.
 */
#include "ide/EditorTabs.h"

#include <QFileInfo>

#include "ide/CodeEditor.h"

namespace dedavi::ide {

EditorTabs::EditorTabs(IUserPrompt& prompt, QWidget* parent) : QTabWidget(parent), Prompt(prompt) {
  setTabsClosable(true);
  setMovable(true);
  setDocumentMode(true);
  connect(this, &QTabWidget::tabCloseRequested, this, &EditorTabs::ClosePage);
  // With no tabs the index is -1 and Editor() gives null, which listeners receive as "no page".
  connect(this, &QTabWidget::currentChanged, this, [this](int index) { emit currentEditorChanged(Editor(index)); });
}

CodeEditor* EditorTabs::Find(const QString& path) const {
  QString wanted = QFileInfo(path).absoluteFilePath();
  // File names are compared ignoring case, so "Blink.c" and "blink.c" count as one page.
  for (CodeEditor* editor : Editors()) {
    if (editor->FileName().compare(wanted, Qt::CaseInsensitive) == 0) return editor;
  }
  return nullptr;
}

CodeEditor* EditorTabs::Open(const QString& path) {
  if (CodeEditor* open = Find(path)) {
    setCurrentWidget(open);
    return open;
  }
  auto* editor = new CodeEditor;
  if (!editor->Load(path)) {
    // A failed load deletes the editor before any tab holds it.
    delete editor;
    Prompt.ShowMessage(TPromptIcon::Error, "Cannot open file \"" + path.toStdString() + "\".");
    return nullptr;
  }
  return AddPage(editor);
}

CodeEditor* EditorTabs::OpenNew(const QString& path) {
  if (CodeEditor* open = Find(path)) {
    setCurrentWidget(open);
    return open;
  }
  auto* editor = new CodeEditor;
  // The new, empty page is saved to `path` before it becomes a tab.
  editor->Save(path);
  return AddPage(editor);
}

CodeEditor* EditorTabs::AddPage(CodeEditor* editor) {
  addTab(editor, editor->BareName());
  setTabToolTip(indexOf(editor), editor->FileName());
  connect(editor, &CodeEditor::modifiedChanged, this, [this, editor] { UpdateCaption(editor); });
  connect(editor, &CodeEditor::gutterClicked, this,
          [this, editor](int line) { emit gutterClicked(editor->FileName(), line); });
  emit editorOpened(editor);
  setCurrentWidget(editor);
  return editor;
}

void EditorTabs::UpdateCaption(CodeEditor* editor) {
  int index = indexOf(editor);
  if (index < 0) return;
  // A "*" before the caption marks a modified page.
  setTabText(index, (editor->isModified() ? QStringLiteral("*") : QString()) + editor->BareName());
  setTabToolTip(index, editor->FileName());
}

CodeEditor* EditorTabs::Current() const { return qobject_cast<CodeEditor*>(currentWidget()); }
CodeEditor* EditorTabs::Editor(int index) const { return qobject_cast<CodeEditor*>(widget(index)); }

QList<CodeEditor*> EditorTabs::Editors() const {
  QList<CodeEditor*> all;
  for (int i = 0; i < count(); ++i) {
    if (CodeEditor* e = Editor(i)) all.append(e);
  }
  return all;
}

bool EditorTabs::SaveEditor(CodeEditor* editor) {
  if (editor->Save()) {
    UpdateCaption(editor);
    return true;
  }
  Prompt.ShowMessage(TPromptIcon::Error, "Error writing to \"" + editor->FileName().toStdString() + "\".");
  return false;
}

bool EditorTabs::SaveAll() {
  bool ok = true;
  for (CodeEditor* editor : Editors()) {
    // Only modified pages are saved; a failure does not stop the others, and the result is false
    // if any failed.
    if (editor->isModified()) ok = SaveEditor(editor) && ok;
  }
  return ok;
}

bool EditorTabs::ClosePage(int index) {
  CodeEditor* editor = Editor(index);
  if (!editor) return false;
  // Yes saves, and a failed save keeps the page open; No closes without saving.
  if (editor->isModified()) {
    TPromptAnswer answer = Prompt.Ask("Save changes to \"" + editor->FileName().toStdString() + "\"?",
                                      TPromptButtons::YesNoCancel, TPromptAnswer::Yes);
    if (answer == TPromptAnswer::Cancel) return false;
    if (answer == TPromptAnswer::Yes && !SaveEditor(editor)) return false;
  }
  removeTab(index);
  // deleteLater keeps the editor alive for handlers still running in this event.
  editor->deleteLater();
  return true;
}

bool EditorTabs::CloseAll() {
  // Runs from the last index down so removing a page never shifts one still to visit; it stops at
  // the first page the user keeps open.
  for (int i = count() - 1; i >= 0; --i) {
    if (!ClosePage(i)) return false;
  }
  return true;
}

}  // namespace dedavi::ide
