/*
 * Creates the fixed-font table view that the chip memory pages put their models in, sized to its
 * contents.
 */
#include "ide/ChipGrid.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QTableView>

namespace dedavi::ide {

QTableView* MakeChipGrid(QAbstractItemModel* model, QWidget* parent) {
  auto* view = new QTableView(parent);
  view->setModel(model);
  view->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  view->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  view->horizontalHeader()->setStretchLastSection(true);
  // Each row is the font's height plus 4 pixels.
  view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 4);
  // Editing starts on a double click, the edit key or any typed key; cells the model does not flag
  // as editable still refuse it.
  view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);
  return view;
}

}  // namespace dedavi::ide
