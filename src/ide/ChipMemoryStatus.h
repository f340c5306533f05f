#pragma once
// The status line of the chip's memory views: yellow while a transfer runs.

#include <QLabel>

namespace dedavi::ide {

class ChipMemoryStatus : public QLabel {
 public:
  explicit ChipMemoryStatus(QWidget* parent);
  // "STATUS: " + what, painted at once: the transfer that follows keeps the window from painting.
  void Busy(const QString& what);
  void Idle();
};

}  // namespace dedavi::ide
