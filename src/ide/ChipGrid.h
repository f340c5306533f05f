#pragma once
// The look the chip's memory pages share with the RAM grid.

class QTableView;
class QAbstractItemModel;
class QWidget;

namespace dedavi::ide {

QTableView* MakeChipGrid(QAbstractItemModel* model, QWidget* parent);

}  // namespace dedavi::ide
