#pragma once
// One search dialog for Find and Replace; its texts and switches stay between calls. A search
// that finds nothing beeps and leaves the caret where it was.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

namespace dedavi::ide {

class CodeEditor;

class FindReplaceDialog : public QDialog {
  Q_OBJECT

 public:
  explicit FindReplaceDialog(QWidget* parent = nullptr);

  void ShowFor(CodeEditor* editor, bool replace);
  // Searches from the caret with the dialog's settings; false when nothing was found.
  bool FindNext();
  // Replaces the found text and finds the next; the count of replacements for "Replace All".
  bool ReplaceOne();
  int ReplaceAll();

  QComboBox* SearchBox() const { return SearchText; }
  QComboBox* ReplaceBox() const { return ReplaceText; }

 private:
  bool Search(bool fromStart);
  void Remember(QComboBox* box);

  CodeEditor* Editor = nullptr;
  QComboBox* SearchText;
  QComboBox* ReplaceText;
  QLabel* ReplaceLabel;
  QCheckBox* CaseSensitive;
  QCheckBox* WholeWords;
  QCheckBox* Backwards;
  QCheckBox* SelectionOnly;
  QPushButton* ReplaceButton;
  QPushButton* ReplaceAllButton;
};

}  // namespace dedavi::ide
