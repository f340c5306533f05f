/*
 * Builds the chip's Code page and reads program words into it. Bind sizes the word grid and the
 * hexadecimal scope fields from the program size of the debugger's device database, or empties
 * them when no debugger is given. Read copies the scope into the debugger, runs its ReadCode, then
 * copies the debugger's CodeView words into the model. The status line turns busy around the read.
 */
#include "ide/ChipCodeView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include "icd/DeviceDatabase.h"
#include "icd/Form_Dbg.h"
#include "icd/IcdDebugger.h"
#include "ide/ChipGrid.h"
#include "ide/ChipMemoryStatus.h"
#include "ide/MemoryImageModel.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {

namespace {
// Eight columns per grid row; Bind's row count divides by this.
constexpr int kWordsPerRow = 8;

// Upper-case hex padded to six digits, to fit the six-character input mask: 0x1F becomes 00001F.
QString Hex6(uint32_t v) { return QStringLiteral("%1").arg(v, 6, 16, QLatin1Char('0')).toUpper(); }
}  // namespace

ChipCodeView::ChipCodeView(IUserPrompt& prompt, QWidget* parent) : QWidget(parent), Prompt(prompt) {
  setObjectName(QStringLiteral("ChipCodeView"));
  Words = new MemoryImageModel(kWordsPerRow, 2, this);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Address Scope"), this));
  // Each scope field takes up to six hex digits through its mask and is made just wide enough for
  // seven zeros plus padding.
  for (QLineEdit** field : {&First, &Last}) {
    *field = new QLineEdit(this);
    (*field)->setInputMask(QStringLiteral("HHHHHH"));
    (*field)->setMaximumWidth((*field)->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 12);
    bar->addWidget(*field);
  }
  First->setObjectName(QStringLiteral("edCodeFirst"));
  Last->setObjectName(QStringLiteral("edCodeLast"));
  ReadCommand = new QToolButton(this);
  ReadCommand->setText(QStringLiteral("Read Code"));
  bar->addWidget(ReadCommand);
  Bar = new QProgressBar(this);
  Bar->setRange(0, 100);
  Bar->setValue(0);
  bar->addWidget(Bar, 1);
  layout->addLayout(bar);
  View = MakeChipGrid(Words, this);
  View->setObjectName(QStringLiteral("CodeGrid"));
  layout->addWidget(View, 1);
  StatusLine = new ChipMemoryStatus(this);
  layout->addWidget(StatusLine);
  // The page starts empty until a debugger is bound.
  Bind(nullptr);
}

void ChipCodeView::Bind(TIcdDebugger* debugger) {
  Debugger = debugger;
  Bar->setValue(0);
  StatusLine->Idle();
  if (!debugger) {
    Words->Resize(0, 0);
    First->setText(Hex6(0));
    Last->setText(Hex6(0));
    return;
  }
  uint32_t size = debugger->Link().Database().ProgramSize();
  // A device that reports no program size gets an error message and a 16-word grid, so the page
  // can still be used.
  if (size == 0) {
    Prompt.ShowMessage(TPromptIcon::Error, kNoProgramSize);
    size = 16;
  }
  // Two cells more than the program size, rounded up to whole rows: size 16 gives 18 cells and (18
  // + 7) / 8 = 3 rows.
  const size_t cells = size_t(size) + 2;
  Words->Resize(cells, int((cells + kWordsPerRow - 1) / kWordsPerRow));
  First->setText(Hex6(0));
  // The scope's last address is size + 1, the last of those cells: size 16 gives 000011.
  Last->setText(Hex6(size + 1));
}

void ChipCodeView::Read() {
  if (!Debugger) return;
  // A field that is empty or not valid hex reads as 0; reversed bounds are swapped so First is
  // never above Last.
  Debugger->CodeViewFirst = First->text().toUInt(nullptr, 16);
  Debugger->CodeViewLast = Last->text().toUInt(nullptr, 16);
  if (Debugger->CodeViewLast < Debugger->CodeViewFirst) std::swap(Debugger->CodeViewFirst, Debugger->CodeViewLast);
  StatusLine->Busy(QStringLiteral("READING CODE"));
  Bar->setValue(0);
  Debugger->ReadCode();
  // The read waits for the chip without returning to the event loop: the bar can only say done.
  Bar->setValue(100);
  // The second argument to Assign is true here, while the EEPROM page passes false.
  Words->Assign(std::vector<uint16_t>(Debugger->CodeView.begin(), Debugger->CodeView.end()), true);
  StatusLine->Idle();
}

}  // namespace dedavi::ide
