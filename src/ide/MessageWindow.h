#pragma once
// The build's message list as a dock at the bottom: four columns, one colour per message kind.

#include <QDockWidget>

#include "project/MessageList.h"

class QTreeWidget;

namespace dedavi::ide {

// What a window keeps of a row: its texts and what a double-click needs.
struct TMessageRowView {
  QString LineColumn;
  QString Number;
  QString Text;
  QString Unit;
  int Line = 0;
  int Kind = 0;
};

TMessageRowView ViewOf(const TMessageRow& row);

class MessageWindow : public QDockWidget {
  Q_OBJECT

 public:
  explicit MessageWindow(QWidget* parent = nullptr);

  void Append(const TMessageRowView& row);
  void Clear();
  int RowCount() const;
  TMessageRowView RowAt(int index) const;
  // Rewrites a row's first column (a double-click shows where it leads).
  void SetLineColumn(int index, const QString& text);
  QTreeWidget* Table() const { return Rows; }

 signals:
  void rowActivated(int index);

 private:
  QTreeWidget* Rows;
  QList<TMessageRowView> Views;
};

}  // namespace dedavi::ide
