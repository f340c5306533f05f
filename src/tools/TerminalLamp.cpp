/*
 * Draws a round indicator lamp followed by its caption, both sized from the widget's font. SetOn
 * repaints only when the state really changes, and paintEvent shades either the lit colour or a
 * fixed grey with a radial gradient.
 */
#include "tools/TerminalLamp.h"

#include <QPainter>

namespace dedavi::tools {

TerminalLamp::TerminalLamp(const QString& caption, QColor onColour, QWidget* parent)
    : QWidget(parent), Caption(caption), OnColour(onColour) {}

void TerminalLamp::SetOn(bool on) {
  // Setting the same state again returns early, so repeated calls with an unchanged state cost no
  // repaint.
  if (on == On) return;
  On = on;
  update();
}

QSize TerminalLamp::sizeHint() const {
  const QFontMetrics m(font());
  return {m.height() + 6 + m.horizontalAdvance(Caption), m.height() + 4};
}

void TerminalLamp::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The lamp is two pixels smaller than a text line. With a font height of 16 it is 14 px wide,
  // and the gradient's centre sits 2.8 px up and left of the middle with a radius of 7.
  const qreal d = fontMetrics().height() - 2;
  const QRectF lamp(1, (height() - d) / 2, d, d);
  QRadialGradient shine(lamp.center() - QPointF(d / 5, d / 5), d / 2);
  const QColor base = On ? OnColour : QColor(0x60, 0x60, 0x60);
  shine.setColorAt(0, base.lighter(170));
  shine.setColorAt(1, base);
  p.setBrush(shine);
  p.setPen(QPen(QColor(0x30, 0x30, 0x30), 1));
  p.drawEllipse(lamp);
  p.setPen(palette().color(QPalette::WindowText));
  p.drawText(QRectF(lamp.right() + 4, 0, width() - lamp.right() - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, Caption);
}

}  // namespace dedavi::tools
