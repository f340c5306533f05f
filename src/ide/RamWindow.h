#pragma once
// The RAM window: all data memory of the debugger as a hexadecimal grid of 16 bytes a row with
// an ASCII column; changed cells red; a cell edited writes through the debugger. The size comes
// from the debugger, never from a family's layout.

#include <QDockWidget>

namespace dedavi {
class TAbstractDebuger;
}

class QTableView;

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
  RamModel* Model() const { return Cells; }

  // The ASCII column's text for a row's bytes.
  static QString AsciiText(const QList<int>& bytes);

 signals:
  void cellEdited(int address);

 private:
  RamModel* Cells = nullptr;
  QTableView* View = nullptr;
};

}  // namespace dedavi::ide
