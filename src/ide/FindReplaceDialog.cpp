/*
 * Builds one modeless Find/Replace dialog that works on one editor at a time. ShowFor picks the
 * editor and hides the replace controls for plain Find; the buttons then run FindNext, ReplaceOne
 * and ReplaceAll, and all of them search through Search. Before acting, each command moves the
 * current search or replace text to the top of its combo-box history through Remember. Every
 * search reads the four check boxes at the moment it runs. Until ShowFor has been given an editor,
 * each command returns false or 0 and does nothing.
 */
#include "ide/FindReplaceDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/CodeEditor.h"

namespace dedavi::ide {

FindReplaceDialog::FindReplaceDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FindReplaceDialog"));
  SearchText = new QComboBox(this);
  SearchText->setEditable(true);
  ReplaceText = new QComboBox(this);
  ReplaceText->setEditable(true);
  ReplaceLabel = new QLabel(QStringLiteral("&Replace with:"), this);
  ReplaceLabel->setBuddy(ReplaceText);
  CaseSensitive = new QCheckBox(QStringLiteral("&Case sensitive"), this);
  WholeWords = new QCheckBox(QStringLiteral("&Whole words only"), this);
  Backwards = new QCheckBox(QStringLiteral("Search &backwards"), this);
  SelectionOnly = new QCheckBox(QStringLiteral("&Selected text only"), this);

  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("&Text to find:"), SearchText);
  form->addRow(ReplaceLabel, ReplaceText);
  auto* options = new QVBoxLayout;
  for (QCheckBox* box : {CaseSensitive, WholeWords, Backwards, SelectionOnly}) options->addWidget(box);

  auto* buttons = new QDialogButtonBox(Qt::Vertical, this);
  QPushButton* findButton = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
  findButton->setDefault(true);
  ReplaceButton = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::ActionRole);
  ReplaceAllButton = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
  buttons->addButton(QDialogButtonBox::Close);
  connect(findButton, &QPushButton::clicked, this, &FindReplaceDialog::FindNext);
  connect(ReplaceButton, &QPushButton::clicked, this, &FindReplaceDialog::ReplaceOne);
  connect(ReplaceAllButton, &QPushButton::clicked, this, &FindReplaceDialog::ReplaceAll);
  // Close only hides the dialog, so the texts, histories and switches stay for the next ShowFor.
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);

  auto* left = new QVBoxLayout;
  left->addLayout(form);
  left->addLayout(options);
  auto* layout = new QHBoxLayout(this);
  layout->addLayout(left, 1);
  layout->addWidget(buttons);
}

void FindReplaceDialog::ShowFor(CodeEditor* editor, bool replace) {
  Editor = editor;
  setWindowTitle(replace ? QStringLiteral("Replace Text") : QStringLiteral("Find Text"));
  for (QWidget* w : {static_cast<QWidget*>(ReplaceLabel), static_cast<QWidget*>(ReplaceText),
                     static_cast<QWidget*>(ReplaceButton), static_cast<QWidget*>(ReplaceAllButton)})
    w->setVisible(replace);
  // A selection on one line becomes the search text; a selection that spans lines contains a
  // newline and is left out.
  if (editor && editor->hasSelectedText() && !editor->selectedText().contains(u'\n'))
    SearchText->setCurrentText(editor->selectedText());
  show();
  raise();
  activateWindow();
  SearchText->setFocus();
  SearchText->lineEdit()->selectAll();
}

// Moves the current text to the head of the history without duplicates: history [a, b, c] with
// text "b" becomes [b, a, c]. Empty text is not recorded.
void FindReplaceDialog::Remember(QComboBox* box) {
  QString text = box->currentText();
  if (text.isEmpty()) return;
  int at = box->findText(text);
  if (at >= 0) box->removeItem(at);
  box->insertItem(0, text);
  box->setCurrentIndex(0);
}

bool FindReplaceDialog::Search(bool fromStart) {
  if (!Editor || SearchText->currentText().isEmpty()) return false;
  Remember(SearchText);
  bool forward = !Backwards->isChecked();
  // A line and index of -1 make findFirst start at the caret.
  int line = -1;
  int index = -1;
  if (fromStart) {
    line = 0;
    index = 0;
  } else if (!forward && Editor->hasSelectedText()) {
    int l2 = 0;
    int i2 = 0;
    Editor->getSelection(&line, &index, &l2, &i2);
  }
  // Regular expressions are off in both calls, and the selection-only search takes no start
  // position.
  bool found = SelectionOnly->isChecked()
                   ? Editor->findFirstInSelection(SearchText->currentText(), false, CaseSensitive->isChecked(),
                                                  WholeWords->isChecked(), forward)
                   : Editor->findFirst(SearchText->currentText(), false, CaseSensitive->isChecked(),
                                       WholeWords->isChecked(), false, forward, line, index);
  if (!found) QApplication::beep();
  return found;
}

bool FindReplaceDialog::FindNext() { return Search(false); }

bool FindReplaceDialog::ReplaceOne() {
  if (!Editor) return false;
  Remember(ReplaceText);
  // Only a selection equal to the search text (with case compared as the switch says) is replaced.
  // A first click on an unrelated selection therefore only finds; either way the search then moves
  // to the next match.
  if (Editor->hasSelectedText() &&
      Editor->selectedText().compare(SearchText->currentText(),
                                     CaseSensitive->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive) == 0) {
    Editor->replace(ReplaceText->currentText());
  }
  return FindNext();
}

int FindReplaceDialog::ReplaceAll() {
  if (!Editor) return 0;
  Remember(ReplaceText);
  int count = 0;
  Editor->beginUndoAction();
  bool found = Search(true);
  while (found) {
    Editor->replace(ReplaceText->currentText());
    ++count;
    found = Editor->findNext();
  }
  Editor->endUndoAction();
  return count;
}

}  // namespace dedavi::ide
