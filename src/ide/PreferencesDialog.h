#pragma once
// "Preferences": every page of the user's choices. The dialog edits a copy; OK and "A&pply"
// write it to the files and hand it to the main window.

#include <QDialog>

#include <map>
#include <vector>

#include "ide/Preferences.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;
class QTableWidget;

namespace dedavi {
class IUserPrompt;
}

namespace dedavi::ide {

class ColorSchemePage;

class PreferencesDialog : public QDialog {
  Q_OBJECT

 public:
  PreferencesDialog(const Preferences& current, IUserPrompt& prompt, QWidget* parent = nullptr);

  // Reads the controls into the copy, writes the files, signals `applied`.
  bool Apply();
  const Preferences& Edited() const { return Prefs; }
  QCheckBox* FlagBox(TOptionFlag flag) const { return FlagBoxes.at(flag); }
  QComboBox* OptimizationBox() const { return Optimization; }
  QTableWidget* ToolTable() const { return Tools; }
  QLineEdit* ProgramPathBox(size_t program) const { return ProgramPathBoxes.at(program); }
  ColorSchemePage* Colors() const { return ColorPage; }
  // "A&dd..." with the executable already chosen (the file dialog's part).
  void AddTool(const QString& fileName);

 signals:
  void applied(const dedavi::ide::Preferences& preferences);

 private:
  QWidget* EditorPage();
  QWidget* OutputPage();
  QWidget* ToolsPage();
  QWidget* AutoCorrectPage();
  QWidget* AutoCompletePage();
  QWidget* PathsPage();
  QCheckBox* Flag(TOptionFlag flag, const QString& caption, bool enabled = true);
  void Collect();

  Preferences Prefs;
  IUserPrompt& Prompt;
  std::map<TOptionFlag, QCheckBox*> FlagBoxes;
  QSpinBox* AutoSaveMinutes = nullptr;
  QCheckBox* HighlightLine = nullptr;
  QRadioButton* ReloadAsk = nullptr;
  QRadioButton* ReloadAlways = nullptr;
  QRadioButton* ReloadNever = nullptr;
  QRadioButton* SingleLineComments = nullptr;
  QRadioButton* BlockComments = nullptr;
  QCheckBox* RestoreProject = nullptr;
  QCheckBox* RestoreFiles = nullptr;
  QCheckBox* CSourceLines = nullptr;
  QComboBox* Optimization = nullptr;
  QComboBox* Programmer = nullptr;
  QCheckBox* CloseProgrammer = nullptr;
  QLineEdit* ProgrammerPaths[3] = {};
  QTableWidget* Tools = nullptr;
  ColorSchemePage* ColorPage = nullptr;
  std::vector<QLineEdit*> ProgramPathBoxes;
  QTableWidget* Corrections = nullptr;
  QListWidget* TemplateList = nullptr;
  QPlainTextEdit* TemplateCode = nullptr;
  QListWidget* SearchPaths = nullptr;
  QListWidget* IncludePaths = nullptr;
};

}  // namespace dedavi::ide
