/*
 * Shows build messages as rows of a list inside a dock and keeps a decoded copy of each row in
 * Views, in the same order as the list's top-level items. Because of that order, the row number
 * emitted by rowActivated can be passed to RowAt, and SetLineColumn updates both the list and the
 * copy. Clear empties both together.
 */
#include "ide/MessageWindow.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "ide/TextCodec.h"

namespace dedavi::ide {

TMessageRowView ViewOf(const TMessageRow& row) {
  TMessageRowView view;
  // The raw fields are decoded as Windows-1252 text, while the line and kind are taken from the
  // row's record unchanged.
  view.LineColumn = DecodeCp1252(row.LineColumn);
  view.Number = DecodeCp1252(row.Number);
  view.Text = DecodeCp1252(row.Text);
  view.Unit = DecodeCp1252(row.Unit);
  view.Line = row.Record().Line;
  view.Kind = row.Record().Kind;
  return view;
}

MessageWindow::MessageWindow(QWidget* parent) : QDockWidget(QStringLiteral("Messages"), parent) {
  setObjectName(QStringLiteral("MessageWindow"));
  Rows = new QTreeWidget(this);
  Rows->setObjectName(QStringLiteral("MessagesList"));
  Rows->setRootIsDecorated(false);
  Rows->setUniformRowHeights(true);
  Rows->setAlternatingRowColors(false);
  Rows->setSelectionMode(QAbstractItemView::SingleSelection);
  QStringList titles;
  for (const char* title : TMessageList::kColumnTitles) titles << QString::fromLatin1(title);
  Rows->setHeaderLabels(titles);
  Rows->header()->setStretchLastSection(false);
  // Column 2, the message text, takes the remaining width; the other columns keep fixed pixel
  // widths.
  Rows->header()->setSectionResizeMode(2, QHeaderView::Stretch);
  Rows->setColumnWidth(0, 90);
  Rows->setColumnWidth(1, 95);
  Rows->setColumnWidth(3, 180);
  setWidget(Rows);
  // Double-click, or Enter on the selected row.
  connect(Rows, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item, int) {
    emit rowActivated(Rows->indexOfTopLevelItem(item));
  });
}

void MessageWindow::Append(const TMessageRowView& row) {
  auto* item = new QTreeWidgetItem({row.LineColumn, row.Number, row.Text, row.Unit});
  int32_t rgb = MessageColourRgb(MessageColour(static_cast<uint8_t>(row.Kind)));
  // A negative value means the kind has no colour of its own, so the row keeps the list's default
  // text colour.
  if (rgb >= 0) {
    for (int c = 0; c < 4; ++c) item->setForeground(c, QColor(QRgb(rgb)));
  }
  Rows->addTopLevelItem(item);
  Views.append(row);
  Rows->scrollToItem(item);
}

void MessageWindow::Clear() {
  Rows->clear();
  Views.clear();
}

int MessageWindow::RowCount() const { return static_cast<int>(Views.size()); }

// An index out of range gives a default-constructed view instead of failing.
TMessageRowView MessageWindow::RowAt(int index) const { return Views.value(index); }

void MessageWindow::SetLineColumn(int index, const QString& text) {
  if (QTreeWidgetItem* item = Rows->topLevelItem(index)) item->setText(0, text);
  if (index >= 0 && index < Views.size()) Views[index].LineColumn = text;
}

}  // namespace dedavi::ide
