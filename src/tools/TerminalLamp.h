#pragma once
// A round indicator of the terminal (CTS, DSR, send, receive), drawn so it stays round and sharp
// at any pixel ratio.

#include <QColor>
#include <QWidget>

namespace dedavi::tools {

class TerminalLamp : public QWidget {
 public:
  TerminalLamp(const QString& caption, QColor onColour, QWidget* parent = nullptr);
  void SetOn(bool on);
  bool IsOn() const { return On; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString Caption;
  QColor OnColour;
  bool On = false;
};

}  // namespace dedavi::tools
