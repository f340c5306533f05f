#pragma once
// The watch window: chosen variables as a tree (array elements and structure or union members
// as children) with their values in a chosen representation, editable in place, and the
// project's watch list kept in its .wch file.

#include <QDockWidget>
#include <QPointer>
#include <QTimer>

#include "ide/EditWatchDialog.h"

#include <memory>
#include <string>
#include <vector>

namespace dedavi {
class IUserPrompt;
class TAbstractDebuger;
class TWatchClass;
}

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace dedavi::ide {

class WatchWindow : public QDockWidget {
  Q_OBJECT

 public:
  WatchWindow(IUserPrompt& prompt, QWidget* parent = nullptr);
  ~WatchWindow() override;

  // A new debugger: the tree empties and the variable box lists its variables. nullptr unbinds.
  void Bind(TAbstractDebuger* debugger);
  // Repaints values and addresses.
  void Refresh();
  void SetBusy(bool busy);
  // The 300 ms poll of the debugger and the status line while debug mode is on.
  void SetPolling(bool on);
  bool Polling() const { return PollTimer.isActive(); }
  // The clock the status bar's time is given at (MHz).
  double ClockMHz = 8.0;
  QString StatusText() const;

  // Adds a variable by key with a representation; false when the debugger has no such variable.
  bool AddWatch(const QString& key, int representation = 0, bool isSigned = false);
  void AddAll();
  void RemoveSelected();
  void RemoveAll();
  // Sets the representation of the selected watches and everything below them.
  void SetRepresentation(int representation);
  // What the in-place editor commits: parses, writes, refreshes; false (with a message) on error.
  bool CommitValue(QTreeWidgetItem* item, const QString& text);

  // The watch list file: read adds the watches it names that exist; a missing one is skipped.
  void LoadWatchList(const QString& path);
  void SaveWatchList(const QString& path) const;

  // The in-circuit boxes: "Peripherals Freeze" for both families, "Advanced Breakpoints" for
  // PIC18 only; the simulator shows neither.
  void ShowInCircuitBoxes(bool freeze, bool advanced);
  bool PeripheralFreeze() const;
  bool AdvancedBreakpoints() const;
  QCheckBox* FreezeBox() const { return Freeze; }
  QAction* AdvancedBreakpointsAction() const { return Advanced; }

  QTreeWidget* Tree() const { return Watches; }
  QComboBox* VariableBox() const { return Variables; }
  QTreeWidgetItem* FindWatch(const QString& name) const;

  // "Properties": the "Edit Value" dialog of the current node, opened without a nested event loop.
  EditWatchDialog* EditCurrent();
  EditWatchDialog* OpenEditor() const { return Editor; }
  // The sort arrow of a column: 0 none, 1 ascending, 2 descending.
  int SortState(int column) const { return column == SortColumn ? SortOrder : 0; }

 signals:
  void valueWritten();
  void peripheralFreezeChanged(bool on);
  void advancedBreakpointsChanged(bool on);

 private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* parent, TWatchClass* watch);
  void AddChildren(QTreeWidgetItem* node, TWatchClass* watch);
  void RefreshItem(QTreeWidgetItem* item);
  TWatchClass* WatchOf(const QTreeWidgetItem* item) const;
  std::string HintText(QTreeWidgetItem* item) const;
  void HeaderClicked(int column);
  void Sort();
  void UpdateButtons();
  void ShowStatus();

  IUserPrompt& Prompt;
  TAbstractDebuger* Debugger = nullptr;
  QComboBox* Variables = nullptr;
  QTreeWidget* Watches = nullptr;
  QLabel* Status = nullptr;
  QCheckBox* Freeze = nullptr;
  QCheckBox* AdvancedBox = nullptr;
  QAction* Advanced = nullptr;
  QLineEdit* Search = nullptr;
  QTimer PollTimer;
  // Element and member watches live as long as the debugger they belong to.
  std::vector<std::unique_ptr<TWatchClass>> Parts;
  bool Refreshing = false;
  bool InPoll = false;
  int SortColumn = -1;
  int SortOrder = 0;
  QPointer<EditWatchDialog> Editor;
};

}  // namespace dedavi::ide
