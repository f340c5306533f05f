#pragma once
// The "Edit Value" dialog of the watch window: one watch's value in a chosen representation,
// written back through the debugger on OK; for a structured watch only the representation of
// the watch and everything below it changes.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

#include "ide/WatchText.h"

namespace dedavi {
class IUserPrompt;
class TAbstractDebuger;
class TWatchClass;
}  // namespace dedavi

class QButtonGroup;
class QCheckBox;
class QLineEdit;

namespace dedavi::ide {

// The dialog's text of a value read from 1, 2 or 4 bytes.
std::string EditDialogText(uint32_t value, int size, int32_t representation);
// What OK makes of the typed text: the number to write, or the error to show.
TParsedValue ParseEditDialogInput(const std::string& text, int32_t representation, bool isSigned);

class EditWatchDialog : public QDialog {
  Q_OBJECT

 public:
  // `parts` are the watch's descendants in the tree; they follow its representation.
  EditWatchDialog(IUserPrompt& prompt, TAbstractDebuger& debugger, TWatchClass& watch,
                  std::vector<TWatchClass*> parts, QWidget* parent = nullptr);

  int Representation() const;
  void SetRepresentation(int representation);
  QLineEdit* ValueField() const { return Value; }
  QCheckBox* SignedBox() const { return Signed; }
  // OK: false (after an error box, the dialog still open) when the text is not a number.
  bool Apply();

 signals:
  void valueWritten();

 private:
  void ShowValue();

  IUserPrompt& Prompt;
  TAbstractDebuger& Debugger;
  TWatchClass& Watch;
  std::vector<TWatchClass*> Parts;
  QButtonGroup* Kinds = nullptr;
  QCheckBox* Signed = nullptr;
  QLineEdit* Value = nullptr;
};

}  // namespace dedavi::ide
