/*
 * Draws one seven-segment digit plus a decimal point as eight paths in a fixed 100 by 160 design
 * space, scaled to fit the widget, and lets clicks turn segments on and off. Segment s is bit s of
 * SegmentMask: 0 top, 1 and 2 the right bars, 3 bottom, 4 and 5 the left bars, 6 middle, 7 the
 * point. Each toggle emits maskChanged, and the decoder dialog then shows the mask and its
 * complement in decimal or hex.
 */
#include "tools/SevenSegmentDecoder.h"

#include <QButtonGroup>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace dedavi::tools {
namespace {

// Design space of the digit: 100 wide, 160 high; bars are 12 thick with pointed ends.
constexpr qreal kDesignWidth = 100, kDesignHeight = 160;

QPainterPath HorizontalBar(qreal left, qreal right, qreal y) {
  // t is half the bar thickness, and each end comes to a point t beyond the flat sides, making the
  // bar a flat hexagon.
  constexpr qreal t = 6;
  QPainterPath p;
  p.moveTo(left, y);
  p.lineTo(left + t, y - t);
  p.lineTo(right - t, y - t);
  p.lineTo(right, y);
  p.lineTo(right - t, y + t);
  p.lineTo(left + t, y + t);
  p.closeSubpath();
  return p;
}

QPainterPath VerticalBar(qreal x, qreal top, qreal bottom) {
  // The same hexagon stood upright: pointed at top and bottom, 2*t wide.
  constexpr qreal t = 6;
  QPainterPath p;
  p.moveTo(x, top);
  p.lineTo(x + t, top + t);
  p.lineTo(x + t, bottom - t);
  p.lineTo(x, bottom);
  p.lineTo(x - t, bottom - t);
  p.lineTo(x - t, top + t);
  p.closeSubpath();
  return p;
}

}  // namespace

QString SegmentByteText(uint8_t value, bool hex) {
  if (!hex) return QString::number(value);
  // "$" marks hex, zero-padded to two digits: 10 gives "$0A" in hex and "10" otherwise.
  return QStringLiteral("$") + QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper();
}

SevenSegmentDigit::SevenSegmentDigit(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SegmentDigit"));
  // Bars stop gap units short of each corner so the points of neighbouring bars do not touch.
  constexpr qreal left = 14, right = 74, top = 14, middle = 78, bottom = 142, gap = 2;
  Shapes[0] = HorizontalBar(left + gap, right - gap, top);
  Shapes[1] = VerticalBar(right, top + gap, middle - gap);
  Shapes[2] = VerticalBar(right, middle + gap, bottom - gap);
  Shapes[3] = HorizontalBar(left + gap, right - gap, bottom);
  Shapes[4] = VerticalBar(left, middle + gap, bottom - gap);
  Shapes[5] = VerticalBar(left, top + gap, middle - gap);
  Shapes[6] = HorizontalBar(left + gap, right - gap, middle);
  // The point sits right of the lower bars, level with the bottom bar.
  Shapes[7].addEllipse(QPointF(90, bottom), 7, 7);
  setMinimumSize(60, 96);
}

QTransform SevenSegmentDigit::DesignToWidget() const {
  // One scale for both axes keeps the digit's shape, and the leftover space is split evenly: a 200
  // by 160 widget gives scale 1 and shifts the digit 50 right.
  const qreal scale = std::min(width() / kDesignWidth, height() / kDesignHeight);
  QTransform t;
  t.translate((width() - kDesignWidth * scale) / 2, (height() - kDesignHeight * scale) / 2);
  t.scale(scale, scale);
  return t;
}

void SevenSegmentDigit::Toggle(int segment) {
  // SegmentAt gives -1 for a click off every bar, which returns here without a change or signal.
  if (segment < 0 || segment > 7) return;
  // Xor flips only this segment's bit: toggling 1 on mask 0x04 gives 0x06.
  SegmentMask ^= static_cast<uint8_t>(1u << segment);
  update();
  emit maskChanged(SegmentMask);
}

int SevenSegmentDigit::SegmentAt(const QPointF& point) const {
  // The click is mapped back into design space, where the paths live; the first path that contains
  // it wins.
  const QPointF design = DesignToWidget().inverted().map(point);
  for (int s = 0; s < 8; ++s) {
    if (Shapes[static_cast<size_t>(s)].contains(design)) return s;
  }
  return -1;
}

QPoint SevenSegmentDigit::SegmentCentre(int segment) const {
  // The centre of the segment's bounding box, carried into widget pixels; segment is expected to
  // be 0 to 7.
  return DesignToWidget().map(Shapes[static_cast<size_t>(segment)].boundingRect().center()).toPoint();
}

void SevenSegmentDigit::mousePressEvent(QMouseEvent* event) {
  Toggle(SegmentAt(event->position()));
}

void SevenSegmentDigit::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.fillRect(rect(), QColor(0x30, 0x30, 0x30));
  p.setTransform(DesignToWidget());
  p.setPen(QPen(Qt::black, 1));
  for (int s = 0; s < 8; ++s) {
    // A set bit paints its segment red, a clear one white.
    p.setBrush((SegmentMask >> s) & 1 ? QColor(Qt::red) : QColor(Qt::white));
    p.drawPath(Shapes[static_cast<size_t>(s)]);
  }
}

SevenSegmentDecoder::SevenSegmentDecoder(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowStaysOnTopHint),
      DigitView(new SevenSegmentDigit(this)),
      Cathode(new QLineEdit(this)),
      Anode(new QLineEdit(this)),
      DecimalButton(new QRadioButton(QStringLiteral("decimal value"), this)),
      HexButton(new QRadioButton(QStringLiteral("hex value"), this)) {
  setObjectName(QStringLiteral("OK7seg"));
  setWindowTitle(QStringLiteral("7 segment display decoder"));
  Cathode->setObjectName(QStringLiteral("CommonCathode"));
  Anode->setObjectName(QStringLiteral("CommonAnode"));
  Cathode->setReadOnly(true);
  Anode->setReadOnly(true);

  auto* decode = new QGroupBox(QStringLiteral("Decode in:"), this);
  auto* modes = new QVBoxLayout(decode);
  modes->addWidget(DecimalButton);
  modes->addWidget(HexButton);
  auto* group = new QButtonGroup(this);
  group->addButton(DecimalButton, 0);
  group->addButton(HexButton, 1);
  DecimalButton->setChecked(true);

  auto* outputs = new QFormLayout;
  outputs->addRow(QStringLiteral("Common cathode"), Cathode);
  outputs->addRow(QStringLiteral("Common anode"), Anode);
  auto* close = new QPushButton(QStringLiteral("Close"), this);

  auto* side = new QVBoxLayout;
  side->addLayout(outputs);
  side->addWidget(decode);
  side->addStretch();
  side->addWidget(close);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(DigitView, 1);
  layout->addLayout(side);

  connect(DigitView, &SevenSegmentDigit::maskChanged, this, &SevenSegmentDecoder::Refresh);
  // idToggled fires for the button turning off and for the one turning on; only the latter
  // refreshes, so each change refreshes once.
  connect(group, &QButtonGroup::idToggled, this, [this](int, bool checked) {
    if (checked) Refresh();
  });
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  // Fills both boxes for the empty mask before any click.
  Refresh();
}

void SevenSegmentDecoder::Refresh() {
  const bool hex = HexButton->isChecked();
  const uint8_t mask = DigitView->Mask();
  Cathode->setText(SegmentByteText(mask, hex));
  // The anode box shows the complement, since with a common anode a lit segment is a low bit: mask
  // 0x06 gives 6 and 249, or $06 and $F9.
  Anode->setText(SegmentByteText(static_cast<uint8_t>(mask ^ 0xFF), hex));
}

}  // namespace dedavi::tools
