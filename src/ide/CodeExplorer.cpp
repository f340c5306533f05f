/*
 * Fills the explorer's three fixed top nodes from a code-insight snapshot and turns double-clicks
 * into symbol jumps. Show hands each list to Update, which walks the snapshot and the existing
 * children index by index. It rewrites only text or data that differ, recurses into each symbol's
 * children, and deletes surplus nodes from the end, so nodes the user expanded keep their state
 * across refreshes. Each symbol's file and line are stored as item data under two roles and read
 * back when a node is double-clicked.
 */
#include "ide/CodeExplorer.h"

#include <QTreeWidget>

#include "ide/TextCodec.h"

namespace dedavi::ide {
namespace {

// Item data roles for the symbol's file and line. roLine follows roFile, so it is Qt::UserRole + 1
// and the two never share a slot with each other or with the display text.
enum TRole { roFile = Qt::UserRole, roLine };

// Makes parent's children show symbols: nodes are kept and only changed where they differ.
void Update(QTreeWidgetItem& parent, const std::vector<TInsightSymbol>& symbols) {
  for (size_t i = 0; i < symbols.size(); ++i) {
    const TInsightSymbol& s = symbols[i];
    // Reuses the i-th child when one exists, else appends a new one. For example, 3 symbols over 5
    // existing children reuse the first three, and the loop after the recursion deletes the last
    // two.
    QTreeWidgetItem* node = static_cast<int>(i) < parent.childCount() ? parent.child(static_cast<int>(i))
                                                                      : new QTreeWidgetItem(&parent);
    // A symbol with no plain text shows its name instead.
    const QString text = DecodeCp1252(s.Text.empty() ? s.Name : s.Text);
    if (node->text(0) != text) node->setText(0, text);
    const QString file = DecodeCp1252(s.FileName);
    if (node->data(0, roFile).toString() != file) node->setData(0, roFile, file);
    if (node->data(0, roLine).toInt() != s.Line) node->setData(0, roLine, s.Line);
    // Children are matched the same way, so a function's parameters and locals are also updated in
    // place.
    Update(*node, s.Children);
  }
  while (parent.childCount() > static_cast<int>(symbols.size())) delete parent.takeChild(parent.childCount() - 1);
}

}  // namespace

CodeExplorer::CodeExplorer(QWidget* parent) : QDockWidget(QStringLiteral("Code Explorer"), parent) {
  setObjectName(QStringLiteral("codeExplorer"));
  View = new QTreeWidget(this);
  View->setHeaderHidden(true);
  View->setUniformRowHeights(true);
  // This order fixes the indices that TopNode and Show rely on: 0 is functions, 1 is globals and 2
  // is includes.
  for (const char* caption : {"Functions", "global", "includes"})
    new QTreeWidgetItem(View, QStringList{QString::fromLatin1(caption)});
  setWidget(View);
  connect(View, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    // Top nodes have no parent and carry no file or line, so activating them does nothing.
    if (!item || !item->parent()) return;
    emit symbolActivated(item->data(0, roFile).toString(), item->data(0, roLine).toInt());
  });
}

QTreeWidgetItem* CodeExplorer::TopNode(int index) const { return View->topLevelItem(index); }

void CodeExplorer::Show(const TInsightSnapshot& snapshot) {
  // Update dereferences these nodes without a check; it only ever changes their children. Clear
  // passes an empty snapshot, which deletes all children and keeps the three top nodes.
  Update(*TopNode(0), snapshot.Functions);
  Update(*TopNode(1), snapshot.Globals);
  Update(*TopNode(2), snapshot.Includes);
}

}  // namespace dedavi::ide
