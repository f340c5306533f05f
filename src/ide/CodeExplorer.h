#pragma once
// The code explorer: the functions (with their parameters and locals), globals and includes of
// the current editor page. The tree is updated in place, node by node, so that a refresh does not
// flicker or lose what the user expanded; double-clicking a node goes to the symbol's line.

#include <QDockWidget>

#include "ide/CodeInsightSnapshot.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace dedavi::ide {

class CodeExplorer : public QDockWidget {
  Q_OBJECT

 public:
  explicit CodeExplorer(QWidget* parent = nullptr);

  void Show(const TInsightSnapshot& snapshot);
  void Clear() { Show(TInsightSnapshot{}); }
  QTreeWidget* Tree() const { return View; }
  // The three top nodes: "Functions", "global", "includes".
  QTreeWidgetItem* TopNode(int index) const;

 signals:
  // file is the unit the symbol came from (empty: the page itself); line is 1-based.
  void symbolActivated(const QString& file, int line);

 private:
  QTreeWidget* View;
};

}  // namespace dedavi::ide
