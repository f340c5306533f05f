/*
 * Builds the chip's EEPROM page: an editable grid, 16 bytes a row, over an image of kImageBytes
 * bytes. Read fills the image from the debugger's EepromView. Write first loads the chip's bytes
 * into the unedited cells if nothing was read since the last Bind, then copies the whole image
 * into EepromView and asks the debugger to write it. Loaded records whether the image holds the
 * chip's bytes, and Bind resets it.
 */
#include "ide/ChipEepromView.h"

#include <QHBoxLayout>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "icd/IcdDebugger.h"
#include "ide/ChipGrid.h"
#include "ide/ChipMemoryStatus.h"
#include "ide/MemoryImageModel.h"

namespace dedavi::ide {

namespace {
constexpr int kBytesPerRow = 16;
constexpr int kRows = 127;
}  // namespace

ChipEepromView::ChipEepromView(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("ChipEepromView"));
  Bytes = new MemoryImageModel(kBytesPerRow, 1, this);
  // This page's model is editable, so Write has user edits to send.
  Bytes->Editable = true;
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  ReadCommand = new QToolButton(this);
  ReadCommand->setText(QStringLiteral("Read  EEprom"));
  WriteCommand = new QToolButton(this);
  WriteCommand->setText(QStringLiteral("Write Eeprom"));
  bar->addWidget(ReadCommand);
  bar->addWidget(WriteCommand);
  bar->addStretch(1);
  layout->addLayout(bar);
  View = MakeChipGrid(Bytes, this);
  View->setObjectName(QStringLiteral("EepromGrid"));
  layout->addWidget(View, 1);
  StatusLine = new ChipMemoryStatus(this);
  layout->addWidget(StatusLine);
  Bind(nullptr);
}

void ChipEepromView::Bind(TIcdDebugger* debugger) {
  Debugger = debugger;
  Loaded = false;
  StatusLine->Idle();
  // A null debugger leaves an empty grid; otherwise kImageBytes cells laid out in kRows rows.
  Bytes->Resize(debugger ? kImageBytes : 0, debugger ? kRows : 0);
}

void ChipEepromView::Read() {
  if (!Debugger) return;
  StatusLine->Busy(QStringLiteral("READING EEPROM"));
  Debugger->ReadEeprom();
  Bytes->Assign(std::vector<uint16_t>(Debugger->EepromView.begin(), Debugger->EepromView.end()), false);
  Loaded = true;
  StatusLine->Idle();
}

void ChipEepromView::Write() {
  if (!Debugger) return;
  if (!Loaded) {
    // The grid's zeros are not the chip's bytes: writing them would wipe what nobody edited.
    StatusLine->Busy(QStringLiteral("READING EEPROM"));
    Debugger->ReadEeprom();
    // FillUnedited takes the chip's values only for cells nobody changed, so the user's edits
    // survive the read.
    Bytes->FillUnedited(std::vector<uint16_t>(Debugger->EepromView.begin(), Debugger->EepromView.end()));
    Loaded = true;
  }
  StatusLine->Busy(QStringLiteral("WRITING EEPROM"));
  // The debugger writes as many bytes as the device's EEPROM view holds, from the start.
  const std::vector<uint16_t>& image = Bytes->Values();
  // EepromView is replaced by the model's values, in size as well as content.
  Debugger->EepromView.assign(image.begin(), image.end());
  Debugger->WriteEeprom();
  StatusLine->Idle();
}

void ChipEepromView::showEvent(QShowEvent* event) {
  // Each time the page is shown the red marks of earlier edits are dropped before the base class
  // handles the event.
  Bytes->ClearMarks();
  QWidget::showEvent(event);
}

}  // namespace dedavi::ide
