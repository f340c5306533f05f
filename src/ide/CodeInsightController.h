#pragma once
// Gives every editor page its code insight and keeps the code explorer on the current page.

#include <QObject>

#include "ide/EditorInsight.h"

namespace dedavi::ide {

class CodeEditor;
class CodeExplorer;
class EditorTabs;
class Preferences;

class CodeInsightController : public QObject {
  Q_OBJECT

 public:
  // `preferences` (templates, auto-correct) must outlive the controller; `library` names the
  // symbols the last library load left.
  CodeInsightController(EditorTabs& editors, CodeExplorer& explorer, const Preferences& preferences,
                        TLibrarySymbols library, QObject* parent = nullptr);

 private:
  void Attach(CodeEditor* editor);
  void ShowCurrent();
  void GoToSymbol(const QString& file, int line);

  EditorTabs& Editors;
  CodeExplorer& Explorer;
  const Preferences& Prefs;
  TLibrarySymbols Library;
};

}  // namespace dedavi::ide
