/*
 * A table model over a memory image kept as three parallel vectors of equal length: the values, a
 * changed mark per cell and an edited flag per cell. Resize rebuilds all three. Store records a
 * single edit, Assign replaces the contents and resets the edited flags, and FillUnedited
 * refreshes only the cells the user has not touched. Each grid row holds PerRow value columns plus
 * one ASCII column at index PerRow, and views read and edit it through the usual Qt model calls.
 */
#include "ide/MemoryImageModel.h"

#include <QBrush>

#include "ide/RamWindow.h"

namespace dedavi::ide {

MemoryImageModel::MemoryImageModel(int cellsPerRow, int cellBytes, QObject* parent)
    : QAbstractTableModel(parent), PerRow(cellsPerRow), CellBytes(cellBytes) {}

void MemoryImageModel::Resize(size_t cells, int rows) {
  // A model reset is needed because both the cell count and the row count change; every cell comes
  // back as zero, unmarked and unedited.
  beginResetModel();
  Image.assign(cells, 0);
  Marks.assign(cells, 0);
  Edited.assign(cells, 0);
  Rows = rows;
  endResetModel();
}

bool MemoryImageModel::Store(size_t cell, uint16_t value) {
  if (cell >= Image.size() || Image[cell] == value) return false;
  Image[cell] = value;
  Marks[cell] = 1;
  Edited[cell] = 1;
  // Only the touched row is repainted, and the range runs up to column PerRow so that the row's
  // ASCII text is refreshed too.
  const int row = int(cell / size_t(PerRow));
  emit dataChanged(index(row, 0), index(row, PerRow));
  return true;
}

void MemoryImageModel::Assign(const std::vector<uint16_t>& values, bool markChanges) {
  const size_t n = std::min(values.size(), Image.size());
  for (size_t i = 0; i < n; ++i) {
    // A mark is set only when asked for and the value differs. For example, an image of {1,2}
    // given {1,3} gets marks {0,1}.
    Marks[i] = markChanges && Image[i] != values[i];
    Image[i] = values[i];
  }
  // Cells past the end of a shorter `values` keep their old contents but lose their marks.
  for (size_t i = n; i < Marks.size(); ++i) Marks[i] = 0;
  std::fill(Edited.begin(), Edited.end(), 0);
  Repaint();
}

void MemoryImageModel::FillUnedited(const std::vector<uint16_t>& values) {
  for (size_t i = 0; i < std::min(values.size(), Image.size()); ++i)
    if (!Edited[i]) Image[i] = values[i];
  Repaint();
}

void MemoryImageModel::ClearMarks() {
  std::fill(Marks.begin(), Marks.end(), 0);
  Repaint();
}

void MemoryImageModel::Repaint() {
  // With no rows, index(-1, ...) would be invalid, so nothing is emitted.
  if (Rows > 0) emit dataChanged(index(0, 0), index(Rows - 1, PerRow));
}

int MemoryImageModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Rows; }

int MemoryImageModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : PerRow + 1; }

QVariant MemoryImageModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid()) return {};
  if (index.column() == PerRow) {
    if (role != Qt::DisplayRole) return {};
    // Low byte first: the order the chip stores a word in.
    QList<int> bytes;
    for (int c = 0; c < PerRow; ++c) {
      const uint16_t v = Value(size_t(index.row()) * size_t(PerRow) + size_t(c));
      bytes.append(v & 0xFF);
      if (CellBytes == 2) bytes.append(v >> 8);
    }
    return RamWindow::AsciiText(bytes);
  }
  const size_t cell = CellAt(index);
  if (role == Qt::DisplayRole || role == Qt::EditRole)
    return QStringLiteral("%1").arg(Value(cell), CellBytes * 2, 16, QLatin1Char('0')).toUpper();
  if (role == Qt::ForegroundRole && Marked(cell)) return QBrush(Qt::red);
  return {};
}

bool MemoryImageModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  if (!Editable || role != Qt::EditRole || !index.isValid() || index.column() == PerRow) return false;
  bool ok = false;
  const uint v = value.toString().trimmed().toUInt(&ok, 16);
  // A byte cell accepts 0 to FF; "1FF" fails here and the cell is left unchanged.
  if (!ok || v >= (1u << (8 * CellBytes))) return false;  // not a cell's value: it keeps its own
  Store(CellAt(index), uint16_t(v));
  return true;
}

Qt::ItemFlags MemoryImageModel::flags(const QModelIndex& index) const {
  Qt::ItemFlags f = QAbstractTableModel::flags(index);
  return Editable && index.column() != PerRow ? f | Qt::ItemIsEditable : f;
}

QVariant MemoryImageModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Horizontal)
    return section == PerRow ? QStringLiteral("ASCII") : QStringLiteral("%1").arg(section, 2, 16, QLatin1Char('0')).toUpper();
  // A row is labelled with the address of its first cell, for example row 3 at 16 cells a row
  // reads "0030".
  return QStringLiteral("%1").arg(section * PerRow, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace dedavi::ide
