#pragma once
// The quick reference beside the project: the keyboard shortcuts ("shortcuts.txt") and the
// built-in routines ("built_in.txt"), each an indented text tree read from the settings files.

#include <QDockWidget>

class QTreeWidget;

namespace dedavi::ide {

// One node per non-empty line; a line indented deeper than the one before is its child. Tabs
// and blanks both indent.
void FillTextTree(QTreeWidget& tree, const QString& text);

class ReferencePanel : public QDockWidget {
  Q_OBJECT

 public:
  explicit ReferencePanel(QWidget* parent = nullptr);

  // Reads both files again; a missing or unreadable file leaves its tree empty.
  void Load();
  QTreeWidget* Shortcuts() const { return ShortcutTree; }
  QTreeWidget* BuiltIns() const { return BuiltInTree; }

 private:
  QTreeWidget* ShortcutTree;
  QTreeWidget* BuiltInTree;
};

}  // namespace dedavi::ide
