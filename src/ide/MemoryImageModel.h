#pragma once
// A grid over a copy of some chip memory: a fixed number of cells a row, each a byte or a
// 16-bit word, red where marked, and an ASCII column. The views own the image and decide when
// it is read from or written to the chip; the grid only shows it and takes edits.

#include <QAbstractTableModel>

#include <cstdint>
#include <vector>

namespace dedavi::ide {

class MemoryImageModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // `rows` may show fewer cells than the image holds.
  MemoryImageModel(int cellsPerRow, int cellBytes, QObject* parent = nullptr);

  void Resize(size_t cells, int rows);
  size_t Size() const { return Image.size(); }
  uint16_t Value(size_t cell) const { return cell < Image.size() ? Image[cell] : 0; }
  bool Marked(size_t cell) const { return cell < Marks.size() && Marks[cell]; }
  // An edit of one cell, marked; false when the value was already there.
  bool Store(size_t cell, uint16_t value);
  // Takes new contents; `markChanges` paints the cells that changed.
  void Assign(const std::vector<uint16_t>& values, bool markChanges);
  void ClearMarks();
  // Takes new contents for the cells not edited since the last Assign; their marks may be gone
  // (showing a page clears them), the edits are not.
  void FillUnedited(const std::vector<uint16_t>& values);
  const std::vector<uint16_t>& Values() const { return Image; }
  bool Editable = false;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

 private:
  size_t CellAt(const QModelIndex& index) const { return size_t(index.row()) * size_t(PerRow) + size_t(index.column()); }
  void Repaint();

  const int PerRow;
  const int CellBytes;
  int Rows = 0;
  std::vector<uint16_t> Image;
  std::vector<uint8_t> Marks;
  std::vector<uint8_t> Edited;
};

}  // namespace dedavi::ide
