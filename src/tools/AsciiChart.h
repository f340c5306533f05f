#pragma once
// "ASCII Chart": the 256 codes in a 16 by 16 table drawn with QPainter, a hint with a code's
// forms, and a context menu that copies them.

#include <QWidget>

class QMenu;

namespace dedavi::tools {

// The table itself: row 0 and column 0 are headers, the cell at (r, c) is code (r-1)*16 + c-1.
class AsciiTable : public QWidget {
  Q_OBJECT

 public:
  explicit AsciiTable(QWidget* parent = nullptr);

  // The code under a point, or -1 over a header or outside.
  int CodeAt(const QPoint& point) const;
  QRect CellRect(int row, int column) const;
  int Selected() const { return SelectedCode; }
  void Select(int code);
  // "Copy CHR", "Copy DEC", "Copy HEX" and "Copy BIN" for the selected code.
  QMenu* ContextMenu() const { return Menu; }

  QSize sizeHint() const override;

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QSizeF CellSize() const;

  QMenu* Menu;
  int SelectedCode = -1;
};

class AsciiChart : public QWidget {
  Q_OBJECT

 public:
  explicit AsciiChart(QWidget* parent = nullptr);
  AsciiTable* Table() const { return Grid; }

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  AsciiTable* Grid;
};

}  // namespace dedavi::tools
