#pragma once
// The "EEPROM" page while debugging on a chip: an image of the data EEPROM, read from and
// written to the chip on demand; edited bytes stay red until the page is shown again.

#include <QWidget>

namespace dedavi {
class TIcdDebugger;
}

class QTableView;
class QToolButton;

namespace dedavi::ide {

class ChipMemoryStatus;
class MemoryImageModel;

class ChipEepromView : public QWidget {
  Q_OBJECT

 public:
  static constexpr size_t kImageBytes = 2048;

  explicit ChipEepromView(QWidget* parent = nullptr);

  // nullptr empties the image.
  void Bind(TIcdDebugger* debugger);
  // "Read  EEprom" and "Write Eeprom". A write before any read takes the chip's bytes first, so
  // the cells nobody edited keep what the chip holds.
  void Read();
  void Write();

  QToolButton* ReadButton() const { return ReadCommand; }
  QToolButton* WriteButton() const { return WriteCommand; }
  ChipMemoryStatus* Status() const { return StatusLine; }
  QTableView* Grid() const { return View; }
  MemoryImageModel* Model() const { return Bytes; }

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  TIcdDebugger* Debugger = nullptr;
  MemoryImageModel* Bytes = nullptr;
  QTableView* View = nullptr;
  QToolButton* ReadCommand = nullptr;
  QToolButton* WriteCommand = nullptr;
  ChipMemoryStatus* StatusLine = nullptr;
  bool Loaded = false;  // the image holds the chip's bytes
};

}  // namespace dedavi::ide
