/*
 * Builds the reference dock from two indented text files. The constructor puts two header-less
 * trees in tabs and calls Load. For each file, Load clears its tree, reads the settings file as
 * bytes and decodes them from Windows-1252. It then passes the text to FillTextTree, which keeps a
 * stack of open nodes with their indentation, so a line's parent is the nearest earlier line
 * indented less.
 */
#include "ide/ReferencePanel.h"

#include <QHeaderView>
#include <QTabWidget>
#include <QTreeWidget>

#include <vector>

#include "ide/TextCodec.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"

namespace dedavi::ide {
namespace {

QTreeWidget* MakeTree() {
  auto* tree = new QTreeWidget;
  tree->setHeaderHidden(true);
  tree->setColumnCount(1);
  return tree;
}

void LoadTree(QTreeWidget& tree, const std::string& fileName) {
  tree.clear();
  std::string bytes;
  if (ReadFileText(SettingsFileForReading(fileName), bytes)) FillTextTree(tree, DecodeCp1252(bytes));
}

}  // namespace

void FillTextTree(QTreeWidget& tree, const QString& text) {
  tree.clear();
  // The open nodes from the root down, each with its indentation.
  std::vector<std::pair<int, QTreeWidgetItem*>> path;
  for (QString line : text.split(u'\n')) {
    if (line.endsWith(u'\r')) line.chop(1);
    // Lines with only blanks make no node and do not close any open node.
    if (line.trimmed().isEmpty()) continue;
    int indent = 0;
    while (indent < line.size() && (line[indent] == u'\t' || line[indent] == u' ')) ++indent;
    while (!path.empty() && path.back().first >= indent) path.pop_back();
    auto* item = path.empty() ? new QTreeWidgetItem(&tree) : new QTreeWidgetItem(path.back().second);
    item->setText(0, line.mid(indent).trimmed());
    path.emplace_back(indent, item);
  }
}

ReferencePanel::ReferencePanel(QWidget* parent)
    : QDockWidget(QStringLiteral("Reference"), parent), ShortcutTree(MakeTree()), BuiltInTree(MakeTree()) {
  setObjectName(QStringLiteral("ReferencePanel"));
  auto* pages = new QTabWidget(this);
  pages->setDocumentMode(true);
  pages->addTab(ShortcutTree, QStringLiteral("Shortcuts"));
  pages->addTab(BuiltInTree, QStringLiteral("Built-in Routines"));
  setWidget(pages);
  Load();
}

void ReferencePanel::Load() {
  LoadTree(*ShortcutTree, "shortcuts.txt");
  LoadTree(*BuiltInTree, "built_in.txt");
  // Only the shortcut tree is opened out; the built-in routines stay collapsed.
  ShortcutTree->expandAll();
}

}  // namespace dedavi::ide
