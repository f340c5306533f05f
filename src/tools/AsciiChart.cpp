/*
 * Draws the 256 byte codes as a 17 by 17 grid whose first row and column carry hex digits, and
 * turns mouse positions back into codes. CellSize and CellRect split the widget's current size
 * evenly, and CodeAt inverts that split; painting, the hint in event and the context menu all go
 * through them. A click stores the code in SelectedCode, which the painter highlights and the four
 * copy actions read. AsciiChart only wraps the table in a top-level window that Escape closes.
 */
#include "tools/AsciiChart.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "tools/AsciiCodes.h"

namespace dedavi::tools {
namespace {

constexpr int kRows = 17;
constexpr int kColumns = 17;
// Codes 32 to 127 (rows 3 to 8), the printable range.
const QColor kPrintableBackground(0xCD, 0xE0, 0xFE);

}  // namespace

AsciiTable::AsciiTable(QWidget* parent) : QWidget(parent), Menu(new QMenu(this)) {
  setObjectName(QStringLiteral("AsciiTable"));
  setMouseTracking(true);
  setContextMenuPolicy(Qt::CustomContextMenu);
  // Each action copies the selected code in one form; with nothing selected (-1) it does nothing.
  auto add = [this](const QString& caption, QString (*form)(int)) {
    QAction* a = Menu->addAction(caption);
    connect(a, &QAction::triggered, this, [this, form] {
      if (SelectedCode >= 0) QApplication::clipboard()->setText(form(SelectedCode));
    });
  };
  add(QStringLiteral("Copy CHR"), &AsciiName);
  add(QStringLiteral("Copy DEC"), &AsciiDecimal);
  add(QStringLiteral("Copy HEX"), &AsciiHex);
  add(QStringLiteral("Copy BIN"), &AsciiBinary);
  // The menu opens only over a code cell, never over a header or outside the grid.
  connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (CodeAt(at) >= 0) Menu->popup(mapToGlobal(at));
  });
}

QSize AsciiTable::sizeHint() const {
  QFont bold = font();
  bold.setPointSize(10);
  bold.setBold(true);
  const QFontMetrics m(bold);
  // Room for "DC4" above a small number.
  const int w = m.horizontalAdvance(QStringLiteral("DC4")) + 10;
  const int h = m.height() * 2 + 6;
  return {w * kColumns, h * kRows};
}

QSizeF AsciiTable::CellSize() const {
  return {static_cast<qreal>(width()) / kColumns, static_cast<qreal>(height()) / kRows};
}

QRect AsciiTable::CellRect(int row, int column) const {
  const QSizeF cell = CellSize();
  // Cells have fractional sizes; toAlignedRect rounds outward to whole pixels, so neighbouring
  // cells may share an edge pixel but never leave a gap.
  return QRectF(column * cell.width(), row * cell.height(), cell.width(), cell.height()).toAlignedRect();
}

int AsciiTable::CodeAt(const QPoint& point) const {
  const QSizeF cell = CellSize();
  // An empty cell size means a zero-sized widget and would divide by zero below.
  if (point.x() < 0 || point.y() < 0 || cell.isEmpty()) return -1;
  const int column = static_cast<int>(point.x() / cell.width());
  const int row = static_cast<int>(point.y() / cell.height());
  if (row < 1 || column < 1 || row >= kRows || column >= kColumns) return -1;
  // With cells 20 pixels square, point (45, 70) falls in column 2, row 3, giving (3-1)*16 + (2-1)
  // = 33.
  return (row - 1) * 16 + (column - 1);
}

void AsciiTable::Select(int code) {
  SelectedCode = code;
  update();
}

bool AsciiTable::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    const int code = CodeAt(help->pos());
    if (code < 0) {
      QToolTip::hideText();
      event->ignore();
    } else {
      // Inverse of CodeAt: code 33 goes back to row 3, column 2; passing the cell's rect makes the
      // hint vanish once the pointer leaves that cell.
      const int row = code / 16 + 1, column = code % 16 + 1;
      QToolTip::showText(help->globalPos(), AsciiHint(code), this, CellRect(row, column));
    }
    // The tooltip event is handled in both branches and never passed on to QWidget.
    return true;
  }
  return QWidget::event(event);
}

void AsciiTable::mousePressEvent(QMouseEvent* event) {
  const int code = CodeAt(event->position().toPoint());
  // Any button selects, including the right one that opens the copy menu.
  if (code >= 0) Select(code);
  QWidget::mousePressEvent(event);
}

void AsciiTable::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), Qt::white);
  QFont header = font();
  header.setPointSize(10);
  header.setBold(true);
  QFont name = header;
  QFont number = font();
  number.setPointSize(8);

  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      const QRect cell = CellRect(row, column);
      if (row == 0 || column == 0) {
        p.fillRect(cell, palette().color(QPalette::Button));
        // Skips the corner cell (0, 0); row 0 labels columns and column 0 labels rows, one hex
        // digit each.
        if (row != column) {
          p.setFont(header);
          p.setPen(Qt::black);
          p.drawText(cell, Qt::AlignCenter, QString::number(row == 0 ? column - 1 : row - 1, 16).toUpper());
        }
      } else {
        const int code = (row - 1) * 16 + (column - 1);
        // Rows 3 to 8 hold codes 32 to 127; the highlight is filled after this so a selected
        // printable code still shows as selected.
        if (row >= 3 && row <= 8) p.fillRect(cell, kPrintableBackground);
        if (code == SelectedCode) p.fillRect(cell, palette().color(QPalette::Highlight).lighter(160));
        const QRect inner = cell.adjusted(2, 1, -2, -1);
        p.setFont(name);
        p.setPen(Qt::red);
        // The five codes the code page leaves undefined have nothing to draw but a missing glyph.
        const QString name = AsciiName(code);
        // Only one-character names can match; control abbreviations such as "NUL" are longer and
        // are still drawn.
        const bool drawable = !(name.size() == 1 && name[0].category() == QChar::Other_Control);
        p.drawText(inner, Qt::AlignHCenter | Qt::AlignTop, drawable ? name : QString());
        p.setFont(number);
        p.setPen(Qt::gray);
        p.drawText(inner, Qt::AlignHCenter | Qt::AlignBottom, AsciiDecimal(code));
      }
      p.setPen(QColor(0xC0, 0xC0, 0xC0));
      // Shrinking by one pixel keeps the right and bottom lines inside the cell rectangle.
      p.drawRect(cell.adjusted(0, 0, -1, -1));
    }
  }
}

// Qt::Window makes the chart its own top-level window even with a parent, kept above other
// windows.
AsciiChart::AsciiChart(QWidget* parent) : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), Grid(new AsciiTable(this)) {
  setObjectName(QStringLiteral("frmAscii"));
  setWindowTitle(QStringLiteral("ASCII Chart"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(4, 4, 4, 4);
  layout->addWidget(Grid);
}

void AsciiChart::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    close();
    return;
  }
  QWidget::keyPressEvent(event);
}

}  // namespace dedavi::tools
