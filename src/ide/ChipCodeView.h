#pragma once
// The "Code" page while debugging on a chip: the program words the chip holds, read on demand
// over an address scope, 8 words a row; words that changed since the last read are red.

#include <QWidget>

namespace dedavi {
class IUserPrompt;
class TIcdDebugger;
}  // namespace dedavi

class QLineEdit;
class QProgressBar;
class QTableView;
class QToolButton;

namespace dedavi::ide {

class ChipMemoryStatus;
class MemoryImageModel;

inline constexpr const char* kNoProgramSize = "grshka u setovanju rom-a";

class ChipCodeView : public QWidget {
  Q_OBJECT

 public:
  ChipCodeView(IUserPrompt& prompt, QWidget* parent = nullptr);

  // Sizes the grid and the scope for the debugger's device; nullptr empties it.
  void Bind(TIcdDebugger* debugger);
  // "Read Code": the words of the scope from the chip.
  void Read();

  QLineEdit* ScopeFirst() const { return First; }
  QLineEdit* ScopeLast() const { return Last; }
  QToolButton* ReadButton() const { return ReadCommand; }
  QProgressBar* Progress() const { return Bar; }
  ChipMemoryStatus* Status() const { return StatusLine; }
  QTableView* Grid() const { return View; }
  MemoryImageModel* Model() const { return Words; }

 private:
  IUserPrompt& Prompt;
  TIcdDebugger* Debugger = nullptr;
  MemoryImageModel* Words = nullptr;
  QTableView* View = nullptr;
  QLineEdit* First = nullptr;
  QLineEdit* Last = nullptr;
  QToolButton* ReadCommand = nullptr;
  QProgressBar* Bar = nullptr;
  ChipMemoryStatus* StatusLine = nullptr;
};

}  // namespace dedavi::ide
