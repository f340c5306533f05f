#pragma once
// The RAM window: all data memory of the debugger as a hexadecimal grid of 16 bytes a row with
// an ASCII column; changed cells red; a cell edited writes through the debugger. The size comes
// from the debugger, never from a family's layout. A second page lists the instructions the
// simulator executed, the newest last, up to a chosen limit.

#include <QDockWidget>

#include <cstdint>
#include <deque>
#include <string>

namespace dedavi {
class TAbstractDebuger;
}

class QPlainTextEdit;
class QSpinBox;
class QTableView;
class QTabWidget;

namespace dedavi::ide {

class RamModel;

class RamWindow : public QDockWidget {
  Q_OBJECT

 public:
  explicit RamWindow(QWidget* parent = nullptr);

  // nullptr unbinds (the grid empties).
  void Bind(TAbstractDebuger* debugger);
  void Refresh();
  // Painting stops while an action runs.
  void SetPainting(bool on);
  QTableView* Grid() const { return View; }
  QTabWidget* Pages() const { return Tabs; }
  QPlainTextEdit* History() const { return HistoryText; }
  QSpinBox* HistoryLimit() const { return Limit; }
  bool HistoryShown() const;

  // The trace of one executed instruction, the program counter already past it. Held back
  // while an action runs and shown when painting resumes.
  void Trace(const std::string& text);
  // Where the next traced instruction starts (the program counter when an action begins).
  void BeginTrace(uint32_t pc) { TracePc = pc; }
  RamModel* Model() const { return Cells; }

  // The ASCII column's text for a row's bytes.
  static QString AsciiText(const QList<int>& bytes);

 signals:
  void cellEdited(int address);
  // The history page came into view or went out of it: only then is a trace worth its cost.
  void historyShownChanged(bool shown);

 private:
  RamModel* Cells = nullptr;
  QTableView* View = nullptr;
  QTabWidget* Tabs = nullptr;
  QPlainTextEdit* HistoryText = nullptr;
  QSpinBox* Limit = nullptr;
  TAbstractDebuger* Debugger = nullptr;
  uint32_t TracePc = 0;
  std::deque<QString> Pending;
  bool Painting = true;
  void FlushHistory();
};

}  // namespace dedavi::ide
