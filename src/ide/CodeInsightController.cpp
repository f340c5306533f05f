/*
 * Connects the editor tabs to the code explorer. Each editor gets one EditorInsight, and the
 * explorer shows the snapshot of whichever editor is current. Snapshot changes on a background
 * page are ignored; when that page becomes current, ShowCurrent reads its latest snapshot.
 * Double-clicks in the explorer are routed to GoToSymbol, which may open an included file lying
 * beside the page.
 */
#include "ide/CodeInsightController.h"

#include <QDir>
#include <QFileInfo>

#include "ide/CodeEditor.h"
#include "ide/CodeExplorer.h"
#include "ide/EditorTabs.h"

namespace dedavi::ide {

CodeInsightController::CodeInsightController(EditorTabs& editors, CodeExplorer& explorer,
                                             const Preferences& preferences, TLibrarySymbols library,
                                             QObject* parent)
    : QObject(parent), Editors(editors), Explorer(explorer), Prefs(preferences), Library(std::move(library)) {
  // Editors already open at construction are attached here; later ones arrive through
  // editorOpened.
  for (CodeEditor* e : Editors.Editors()) Attach(e);
  connect(&Editors, &EditorTabs::editorOpened, this, &CodeInsightController::Attach);
  connect(&Editors, &EditorTabs::currentEditorChanged, this, &CodeInsightController::ShowCurrent);
  connect(&Explorer, &CodeExplorer::symbolActivated, this, &CodeInsightController::GoToSymbol);
  ShowCurrent();
}

void CodeInsightController::Attach(CodeEditor* editor) {
  // An editor that already has an insight is skipped, so repeated Attach calls still leave one
  // insight per editor.
  if (!editor || EditorInsight::Of(editor)) return;
  auto* insight = new EditorInsight(*editor, Prefs, Library);
  connect(insight, &EditorInsight::snapshotChanged, this, [this, editor] {
    if (Editors.Current() == editor) ShowCurrent();
  });
}

void CodeInsightController::ShowCurrent() {
  const EditorInsight* insight = EditorInsight::Of(Editors.Current());
  if (insight)
    Explorer.Show(insight->Snapshot());
  else
    Explorer.Clear();
}

// A symbol of an included file opens that file when it lies beside the page.
void CodeInsightController::GoToSymbol(const QString& file, int line) {
  CodeEditor* editor = Editors.Current();
  // A non-positive line, or no current editor, does nothing.
  if (!editor || line <= 0) return;
  const QFileInfo page(editor->FileName());
  // An empty file name, or the page's own name compared without case, stays in the current editor.
  // Other files are looked up by bare name in the page's folder: a symbol from "/lib/lcd.h" on
  // page "/src/main.c" opens "/src/lcd.h" if that file exists, and otherwise the line is shown in
  // the current page.
  if (!file.isEmpty() && QFileInfo(file).fileName().compare(page.fileName(), Qt::CaseInsensitive) != 0) {
    const QString beside = page.dir().filePath(QFileInfo(file).fileName());
    if (QFileInfo::exists(beside))
      if (CodeEditor* other = Editors.Open(beside)) editor = other;
  }
  editor->GoToLine(line);
  editor->setFocus();
}

}  // namespace dedavi::ide
