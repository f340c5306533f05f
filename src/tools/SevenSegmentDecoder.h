#pragma once
// "7 segment display decoder": click the segments of a drawn digit and read off the byte for a
// common-cathode and a common-anode display.

#include <QDialog>
#include <QPainterPath>

#include <array>
#include <cstdint>

class QLineEdit;
class QRadioButton;

namespace dedavi::tools {

// The byte of a segment mask as the output fields show it: plain decimal, or "$" and two hex digits.
QString SegmentByteText(uint8_t value, bool hex);

// The digit: segments s1..s8 own bits 0..7 (top, upper right, lower right, bottom, lower left,
// upper left, middle, decimal point). Shapes are laid out in a fixed design space and scaled
// to the widget, so they stay sharp at any pixel ratio.
class SevenSegmentDigit : public QWidget {
  Q_OBJECT

 public:
  explicit SevenSegmentDigit(QWidget* parent = nullptr);

  uint8_t Mask() const { return SegmentMask; }
  void Toggle(int segment);
  // The segment (0..7) under a point of the widget, or -1.
  int SegmentAt(const QPointF& point) const;
  // A point inside the segment, in widget coordinates (for clicks from tests).
  QPoint SegmentCentre(int segment) const;
  QSize sizeHint() const override { return {120, 190}; }

 signals:
  void maskChanged(uint8_t mask);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  QTransform DesignToWidget() const;

  std::array<QPainterPath, 8> Shapes;
  uint8_t SegmentMask = 0;
};

class SevenSegmentDecoder : public QDialog {
  Q_OBJECT

 public:
  explicit SevenSegmentDecoder(QWidget* parent = nullptr);

  SevenSegmentDigit* Digit() const { return DigitView; }
  QLineEdit* CommonCathode() const { return Cathode; }
  QLineEdit* CommonAnode() const { return Anode; }
  QRadioButton* HexMode() const { return HexButton; }

 private:
  void Refresh();

  SevenSegmentDigit* DigitView;
  QLineEdit* Cathode;
  QLineEdit* Anode;
  QRadioButton* DecimalButton;
  QRadioButton* HexButton;
};

}  // namespace dedavi::tools
