#pragma once
// The breakpoints window: one row per breakpoint (file, line), each with a check box that
// enables it. The debuggers read its rows directly; a disabled row never matches.

#include <QDockWidget>

#include <functional>
#include <optional>
#include <vector>

#include "debug/Breakpoints.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace dedavi::ide {

class BreakpointsWindow : public QDockWidget, public IBreakpointView {
  Q_OBJECT

 public:
  explicit BreakpointsWindow(QWidget* parent = nullptr);
  ~BreakpointsWindow() override;

  // The debugger names its files as its debug information does; this maps an editor's file to
  // that name so that rows match the current position. Unset: the bare file name.
  std::function<std::string(const std::string& path)> DebugFileName;

  int RowCount() const override;
  TBreakpointRow Row(int index) const override;
  void AddRow(const TBreakpointRow& row) override;
  void DeleteRow(int index) override;

  // The editor's file (absolute) and line of a row.
  QString RowFile(int index) const;
  int RowLine(int index) const;
  bool RowEnabled(int index) const;
  void SetRowEnabled(int index, bool on);
  // Lines with a breakpoint in one file, enabled or not.
  QSet<int> LinesOf(const QString& file) const;
  void Clear();
  // The in-circuit page's breakpoints, listed after the others ("advanced breakpoint n"); they
  // have no line, so the debuggers' tests never match them.
  void SetAdvancedRows(const QStringList& names);
  bool IsAdvancedRow(int index) const;
  // Light green for the rows in force, light grey for the others: which kind is in force
  // follows the "Advanced Breakpoints" box.
  void SetAdvancedOn(bool on);
  QTreeWidget* List() const { return Tree; }

 signals:
  void goToRequested(const QString& file, int line);
  void rowsChanged();
  void advancedRowActivated();

 public:
  // The rows are read from the tree again, as after a new debugger names the files differently.
  void ForgetRows() { Cache.reset(); }

 private:
  TBreakpointRow ReadRow(int index) const;
  mutable std::optional<std::vector<TBreakpointRow>> Cache;
  QTreeWidgetItem* Item(int index) const;
  void Colour();
  QTreeWidget* Tree = nullptr;
  bool AdvancedOn = false;
};

}  // namespace dedavi::ide
