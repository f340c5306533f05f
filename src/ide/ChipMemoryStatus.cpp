/*
 * A label whose text and window colour show whether a chip transfer runs: yellow while Busy, and
 * the parent's button colour when Idle.
 */
#include "ide/ChipMemoryStatus.h"

namespace dedavi::ide {

ChipMemoryStatus::ChipMemoryStatus(QWidget* parent) : QLabel(parent) {
  setObjectName(QStringLiteral("ChipMemoryStatus"));
  setAutoFillBackground(true);
  Idle();
}

void ChipMemoryStatus::Busy(const QString& what) {
  setText(QStringLiteral("STATUS: ") + what);
  QPalette p = palette();
  p.setColor(QPalette::Window, Qt::yellow);
  setPalette(p);
  repaint();
}

void ChipMemoryStatus::Idle() {
  setText(QStringLiteral("STATUS: Idle"));
  QPalette p = palette();
  // Light grey stands in when the label has no parent.
  p.setColor(QPalette::Window, parentWidget() ? parentWidget()->palette().color(QPalette::Button) : QColor(Qt::lightGray));
  setPalette(p);
  repaint();
}

}  // namespace dedavi::ide
