/*
 * Shows the bound debugger's RAM in a dock with two tabs: a hex grid driven by RamModel and a
 * History text of trace lines. RamModel reads each byte from the debugger every time a cell is
 * painted, draws changed bytes in red, and writes hex edits back through SetRam before emitting
 * cellEdited. Nothing is shown until Bind supplies a debugger. SetPainting(false) blanks the grid
 * and holds trace lines in Pending, capped at the history limit, and SetPainting(true) flushes
 * them and repaints.
 */
#include "ide/RamWindow.h"

#include <QAbstractTableModel>
#include <QBrush>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "debug/AbstractDebugger.h"
#include "ide/WatchText.h"

namespace dedavi::ide {

namespace {
constexpr int kBytesPerRow = 16;
// Byte columns are 0 to 15, and column 16 holds the row's text.
constexpr int kAsciiColumn = kBytesPerRow;

// This table is indexed by byte value for bytes 1 to 32. Entry 0 is never read, because AsciiText
// prints "." for zero.
const char* const kControlNames[] = {"",      "<SOH>", "<STX>", "<ETX>", "<EOT>", "<ENQ>", "<ACK>", "<BELL>",
                                     "<BS>",  "<HT>",  "<LF>",  "<VT>",  "<FF>",  "<CR>",  "<SO>",  "<SI>",
                                     "<DLE>", "<DC1>", "<DC2>", "<DC3>", "<DC4>", "<NAK>", "<SYN>", "<ETB>",
                                     "<CAN>", "<EM>",  "<SUB>", "<ESC>", "<FS>",  "<GS>",  "<RS>",  "<US>",
                                     "<SPC>"};
}  // namespace

class RamModel : public QAbstractTableModel {
 public:
  using QAbstractTableModel::QAbstractTableModel;
  TAbstractDebuger* Debugger = nullptr;
  bool Painting = true;
  RamWindow* Window = nullptr;

  int rowCount(const QModelIndex& parent = {}) const override {
    if (parent.isValid() || !Debugger) return 0;
    // This rounds up so that a partial last row is kept. For example, 4096 bytes give 256 rows and
    // 4097 bytes give 257.
    return static_cast<int>((Debugger->Ram.size() + kBytesPerRow - 1) / kBytesPerRow);
  }
  int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : kBytesPerRow + 1; }

  // Row 2, column 5 gives address 2*16+5 = 37, which is 0x25.
  int Address(const QModelIndex& index) const { return index.row() * kBytesPerRow + index.column(); }
  int Byte(int address) const {
    // Reading these would move a pointer register: the grid shows nothing there.
    if (IsRestrictedAddress(*Debugger, static_cast<uint32_t>(address))) return 0;
    return Debugger->GetRam(static_cast<uint32_t>(address)) & 0xFF;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    // While painting is off, every cell returns nothing, so the grid appears blank instead of
    // showing old values.
    if (!Debugger || !Painting || !index.isValid()) return {};
    if (index.column() == kAsciiColumn) {
      if (role != Qt::DisplayRole) return {};
      QList<int> bytes;
      // The text column reads the row's 16 bytes through Byte, so restricted addresses appear as
      // zero here too.
      for (int c = 0; c < kBytesPerRow; ++c) bytes.append(Byte(index.row() * kBytesPerRow + c));
      return RamWindow::AsciiText(bytes);
    }
    const int address = Address(index);
    if (role == Qt::DisplayRole || role == Qt::EditRole)
      return QStringLiteral("%1").arg(Byte(address), 2, 16, QLatin1Char('0')).toUpper();
    // The Changed flag is used only for addresses it covers, and anything beyond it is drawn
    // normally.
    if (role == Qt::ForegroundRole && static_cast<size_t>(address) < Debugger->Changed.size() &&
        Debugger->Changed[static_cast<size_t>(address)])
      return QBrush(Qt::red);
    return {};
  }

  bool setData(const QModelIndex& index, const QVariant& value, int role) override {
    if (!Debugger || role != Qt::EditRole || index.column() == kAsciiColumn) return false;
    bool ok = false;
    // The text is read as hex, so "1a" gives 26. "100" gives 256, which is over 0xFF and is
    // rejected.
    const uint v = value.toString().trimmed().toUInt(&ok, 16);
    if (!ok || v > 0xFF) return false;  // not a byte: the cell keeps its value
    const int address = Address(index);
    // Writing the value a cell already holds is skipped, so SetRam is not called and cellEdited is
    // not emitted.
    if (static_cast<int>(v) == Byte(address)) return false;
    Debugger->SetRam(static_cast<uint32_t>(address), v);
    // The range runs from the edited cell to the text column, so the row's text is repainted as
    // well.
    emit dataChanged(index, this->index(index.row(), kAsciiColumn));
    emit Window->cellEdited(address);
    return true;
  }

  Qt::ItemFlags flags(const QModelIndex& index) const override {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    return index.column() == kAsciiColumn ? f : f | Qt::ItemIsEditable;
  }

  QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal)
      return section == kAsciiColumn ? QStringLiteral("ASCII")
                                     : QStringLiteral("%1").arg(section, 2, 16, QLatin1Char('0')).toUpper();
    // The row header is the row's first address as four hex digits, for example row 3 gives
    // "0030".
    return QStringLiteral("%1").arg(section * kBytesPerRow, 4, 16, QLatin1Char('0')).toUpper();
  }

  void Reset() {
    // A full reset is needed because the row count depends on the bound debugger's RAM size.
    beginResetModel();
    endResetModel();
  }
};

RamWindow::RamWindow(QWidget* parent) : QDockWidget(QStringLiteral("RAM"), parent) {
  setObjectName(QStringLiteral("frmWatchRAM"));
  Cells = new RamModel(this);
  Cells->Window = this;
  View = new QTableView(this);
  View->setObjectName(QStringLiteral("RamGrid"));
  View->setModel(Cells);
  View->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  View->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  View->horizontalHeader()->setStretchLastSection(true);
  View->verticalHeader()->setDefaultSectionSize(View->fontMetrics().height() + 4);
  // Any key press starts an edit, so a value can be typed directly over a selected cell.
  View->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                        QAbstractItemView::AnyKeyPressed);

  auto* history = new QWidget(this);
  auto* layout = new QVBoxLayout(history);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* bar = new QHBoxLayout;
  bar->addWidget(new QLabel(QStringLiteral("Limit history to:"), history));
  Limit = new QSpinBox(history);
  Limit->setObjectName(QStringLiteral("seHistoryLimit"));
  Limit->setRange(100, 1000);
  Limit->setValue(500);
  bar->addWidget(Limit);
  HistoryText = new QPlainTextEdit(history);
  HistoryText->setObjectName(QStringLiteral("HistoryText"));
  HistoryText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  HistoryText->setLineWrapMode(QPlainTextEdit::NoWrap);
  // The text keeps at most Limit lines, and lowering the limit trims the oldest ones.
  HistoryText->setMaximumBlockCount(Limit->value());
  // Each button calls a slot of HistoryText directly. The lambda captures by reference, so it is
  // used only within this constructor.
  auto command = [&](const char* name, const char* text, auto slot) {
    auto* b = new QPushButton(QString::fromLatin1(text), history);
    b->setObjectName(QString::fromLatin1(name));
    connect(b, &QPushButton::clicked, HistoryText, slot);
    bar->addWidget(b);
  };
  command("btnClearHistory", "Clear", &QPlainTextEdit::clear);
  command("btnCopyHistory", "&Copy", &QPlainTextEdit::copy);
  command("btnPasteHistory", "&Paste", &QPlainTextEdit::paste);
  command("btnSelectAllHistory", "Select &All", &QPlainTextEdit::selectAll);
  bar->addStretch(1);
  layout->addLayout(bar);
  layout->addWidget(HistoryText, 1);
  connect(Limit, &QSpinBox::valueChanged, this, [this](int limit) {
    HistoryText->setMaximumBlockCount(limit);
    while (Pending.size() > static_cast<size_t>(limit)) Pending.pop_front();
  });

  Tabs = new QTabWidget(this);
  Tabs->setObjectName(QStringLiteral("RamPages"));
  Tabs->addTab(View, QStringLiteral("RAM"));
  Tabs->addTab(history, QStringLiteral("History"));
  connect(Tabs, &QTabWidget::currentChanged, this, [this] { emit historyShownChanged(HistoryShown()); });
  setWidget(Tabs);
}

// The History tab's page is the container widget that holds HistoryText, not the text box itself.
bool RamWindow::HistoryShown() const { return Tabs->currentWidget() == HistoryText->parentWidget(); }

void RamWindow::Bind(TAbstractDebuger* debugger) {
  Debugger = debugger;
  Cells->Debugger = debugger;
  Cells->Reset();
  Pending.clear();
  // Seeding TracePc with the current PC makes the first trace line show the code word at that
  // address.
  TracePc = debugger ? debugger->PC : 0;
}

void RamWindow::Trace(const std::string& text) {
  if (!Debugger) return;
  const std::vector<TCodeRecord>& records = Debugger->Records;
  // TracePc still holds the PC from the previous trace, so each line pairs the new PC with the
  // code word at the previous one. An index past Records gives an empty code word.
  const QString opcode = TracePc < records.size() ? QString::fromStdString(records[TracePc].CodeWord) : QString();
  TracePc = Debugger->PC;
  const QString pc = QStringLiteral("%1").arg(Debugger->PC, 4, 16, QLatin1Char('0')).toUpper();
  Pending.push_back(QStringLiteral("PC = 0x%1\tOpcode = %2\t%3").arg(pc, opcode, QString::fromStdString(text)));
  if (Pending.size() > static_cast<size_t>(Limit->value())) Pending.pop_front();
  // While painting is off, lines wait in Pending, capped at the limit, until SetPainting(true)
  // flushes them.
  if (Painting) FlushHistory();
}

void RamWindow::FlushHistory() {
  if (Pending.empty()) return;
  QStringList lines(Pending.begin(), Pending.end());
  Pending.clear();
  // Held lines are appended in one call, and the cursor then moves to the end so the newest line
  // is visible.
  HistoryText->appendPlainText(lines.join(QLatin1Char('\n')));
  HistoryText->moveCursor(QTextCursor::End);
}

void RamWindow::Refresh() {
  // The guard is needed because with no debugger there are no rows, and rowCount()-1 would give an
  // invalid index.
  if (Cells->rowCount() > 0)
    emit Cells->dataChanged(Cells->index(0, 0), Cells->index(Cells->rowCount() - 1, kAsciiColumn));
  View->viewport()->update();
}

void RamWindow::SetPainting(bool on) {
  // The model's flag controls the grid, and the window's flag controls whether Trace flushes at
  // once.
  Cells->Painting = on;
  Painting = on;
  if (on) {
    FlushHistory();
    Refresh();
  }
}

// For example, the bytes {0x00, 0x0A, 0x41} give ". <LF> A". A byte above 32 is shown as the
// Latin-1 character with that code.
QString RamWindow::AsciiText(const QList<int>& bytes) {
  QStringList parts;
  for (int b : bytes) {
    if (b == 0) {
      parts << QStringLiteral(".");
    } else if (b <= 32) {
      parts << QString::fromLatin1(kControlNames[b]);
    } else {
      parts << QString(QChar(b));
    }
  }
  return parts.join(QLatin1Char(' '));
}

}  // namespace dedavi::ide
