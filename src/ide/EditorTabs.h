#pragma once
// The editor pages: one tab per open file, the modified mark in the tab's caption, and the
// questions asked before a page with unsaved changes closes.

#include <QTabWidget>

#include "project/UserPrompt.h"

namespace dedavi::ide {

class CodeEditor;

class EditorTabs : public QTabWidget {
  Q_OBJECT

 public:
  EditorTabs(IUserPrompt& prompt, QWidget* parent = nullptr);

  // Opens the file (or brings its page to the front); nullptr when it cannot be read (the user
  // was told).
  CodeEditor* Open(const QString& path);
  // A new page for a file that does not exist yet.
  CodeEditor* OpenNew(const QString& path);
  CodeEditor* Find(const QString& path) const;
  CodeEditor* Current() const;
  CodeEditor* Editor(int index) const;
  QList<CodeEditor*> Editors() const;

  // False when writing failed (the user was told).
  bool SaveEditor(CodeEditor* editor);
  bool SaveAll();
  // Asks about unsaved changes; false when the user cancelled.
  bool ClosePage(int index);
  // Last page first, stopping at a page that refuses; true when none remains.
  bool CloseAll();

 signals:
  void editorOpened(CodeEditor* editor);
  void currentEditorChanged(CodeEditor* editor);
  void gutterClicked(const QString& file, int line);

 private:
  CodeEditor* AddPage(CodeEditor* editor);
  void UpdateCaption(CodeEditor* editor);

  IUserPrompt& Prompt;
};

}  // namespace dedavi::ide
