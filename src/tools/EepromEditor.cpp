/*
 * Edits a byte image of kEepromImageSize bytes through a grid of 16 bytes per row behind an
 * address column, with a two-digit field above it. Load reads the project's .eed file into Bytes
 * and the grid; choosing a cell copies its text into the field, and typing in the field writes
 * both the cell and Bytes. An event filter sends hex keys typed on the grid into the field and
 * makes Enter move on to the next cell. done runs Store, which writes the file, and the use flag
 * to settings.ini and the project.
 */
#include "tools/EepromEditor.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QTableWidget>
#include <QVBoxLayout>

#include "link/Tvl2HexEeprom.h"
#include "project/IniFile.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"
#include "project/ProjectInfo.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"

namespace dedavi::tools {
namespace {

// One grid row per 16 bytes; column 0 of each row shows its address.
constexpr int kRows = static_cast<int>(kEepromImageSize / 16);

QString HexByte(unsigned value) { return QStringLiteral("%1").arg(value & 0xFF, 2, 16, QLatin1Char('0')).toUpper(); }

bool IsHexKey(int key) {
  return (key >= Qt::Key_0 && key <= Qt::Key_9) || (key >= Qt::Key_A && key <= Qt::Key_F) || key == Qt::Key_Backspace;
}

}  // namespace

EepromEditor::EepromEditor(TProjectInfo& project, IUserPrompt& prompt, QWidget* parent)
    : QDialog(parent),
      Project(project),
      Prompt(prompt),
      Bytes(kEepromImageSize, 0xFF),
      Table(new QTableWidget(kRows, 17, this)),
      Edit(new QLineEdit(this)),
      Address(new QLabel(this)),
      SizeTitle(new QLabel(this)),
      Use(new QCheckBox(QStringLiteral("Use this EEPROM  definition"), this)) {
  setObjectName(QStringLiteral("Form_EEPROM"));
  setWindowTitle(QStringLiteral("EEprom Dump"));
  setModal(true);
  SizeTitle->setObjectName(QStringLiteral("lbSize"));
  SizeTitle->setText(QStringLiteral("Data Memory Size: %1 Bytes").arg(kEepromImageSize));
  Edit->setObjectName(QStringLiteral("EepromValue"));
  Edit->setMaxLength(2);
  Edit->setMaximumWidth(Edit->fontMetrics().horizontalAdvance(QStringLiteral("WWWW")));
  // At most two hex digits get in; lower-case ones are upper-cased in EditChanged.
  Edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9A-Fa-f]{0,2}")), Edit));
  Edit->installEventFilter(this);
  Table->installEventFilter(this);
  Table->horizontalHeader()->hide();
  Table->verticalHeader()->hide();
  // Cells take no direct editing; every value goes through the field.
  Table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table->setSelectionMode(QAbstractItemView::SingleSelection);
  Table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Columns are sized for an address label such as "0xF0", plus 10 pixels.
  const int cell = Table->fontMetrics().horizontalAdvance(QStringLiteral("0xF0")) + 10;
  for (int c = 0; c < 17; ++c) Table->setColumnWidth(c, cell);
  const int rowHeight = Table->fontMetrics().height() + 6;
  for (int r = 0; r < kRows; ++r) Table->setRowHeight(r, rowHeight);
  Table->setMinimumSize(17 * cell + 4, kRows * rowHeight + 4);

  auto* top = new QHBoxLayout;
  top->addWidget(SizeTitle);
  top->addStretch();
  top->addWidget(Address);
  top->addWidget(Edit);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Table, 1);
  layout->addWidget(Use);

  connect(Table, &QTableWidget::currentCellChanged, this, [this](int row, int column) { CellChosen(row, column); });
  connect(Edit, &QLineEdit::textChanged, this, &EepromEditor::EditChanged);
  connect(Edit, &QLineEdit::returnPressed, this, &EepromEditor::EnterPressed);
  // Load runs after the connections so choosing the first cell already fills the field and the
  // address label.
  Load();
}

QString EepromEditor::AddressText() const { return Address->text(); }

void EepromEditor::FillGrid() {
  for (int r = 0; r < kRows; ++r) {
    auto* label = new QTableWidgetItem(QStringLiteral("0x") + HexByte(static_cast<unsigned>(r * 16)));
    // With only ItemIsEnabled, address cells can be neither selected nor edited.
    label->setFlags(Qt::ItemIsEnabled);
    label->setBackground(palette().color(QPalette::Button));
    Table->setItem(r, 0, label);
    for (int c = 1; c <= 16; ++c) {
      auto* item = new QTableWidgetItem(HexByte(Bytes[static_cast<size_t>(r * 16 + c - 1)]));
      item->setTextAlignment(Qt::AlignCenter);
      Table->setItem(r, c, item);
    }
  }
}

void EepromEditor::Load() {
  Use->setChecked(Project.EepromUsed);
  std::string error;
  LoadFailed = !LoadEepromFile(Project.EepromFileName(), Bytes, error);
  // A failed read is reported but the dialog still opens; LoadFailed then keeps Store from
  // replacing the unreadable file unless bytes are typed.
  if (LoadFailed) Prompt.ShowMessage(TPromptIcon::Error, error);
  // Edited is cleared before setCurrentCell, whose copy into the field must not count as typing.
  Edited = false;
  FillGrid();
  Table->setCurrentCell(0, 1);
}

void EepromEditor::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  Edit->setFocus();
}

void EepromEditor::CellChosen(int row, int column) {
  // Column 0 and a cleared current cell (-1) leave the field and address unchanged.
  if (row < 0 || column < 1) return;
  Copying = true;
  Edit->setText(Table->item(row, column) ? Table->item(row, column)->text() : QString());
  Copying = false;
  // Row 2, column 5 shows address 0x24, that is 2*16 + 4.
  Address->setText(QStringLiteral("0x") + HexByte(static_cast<unsigned>(row * 16 + column - 1)));
}

void EepromEditor::EditChanged(const QString& text) {
  if (Copying) return;
  if (text != text.toUpper()) {
    // The field shows what the cell will hold; this change comes back here upper-cased.
    const int cursor = Edit->cursorPosition();
    Edit->setText(text.toUpper());
    Edit->setCursorPosition(cursor);
    return;
  }
  const int row = Table->currentRow(), column = Table->currentColumn();
  if (row < 0 || column < 1) return;
  Table->item(row, column)->setText(text);
  bool ok = false;
  // An empty field fails to parse and stores 0; "A" stores 0x0A.
  const unsigned value = text.toUInt(&ok, 16);
  Bytes[static_cast<size_t>(row * 16 + column - 1)] = static_cast<uint8_t>(ok ? value : 0);
  // Edited makes Store write the file even when the use box is unticked.
  Edited = true;
}

void EepromEditor::EnterPressed() {
  // "A" becomes "0A" and an empty field "00" before leaving the cell; the setText goes through
  // EditChanged and stores that byte.
  QString text = Edit->text().remove(QLatin1Char(' ')).toUpper();
  if (text.isEmpty() || text.size() < 2) text = text.rightJustified(2, QLatin1Char('0'));
  if (text != Edit->text()) Edit->setText(text);
  // Moves right; after column 16 it goes to column 1 of the next row, and the last row wraps to
  // row 0.
  int row = Table->currentRow(), column = Table->currentColumn() + 1;
  if (column > 16) {
    column = 1;
    row = (row + 1) % kRows;
  }
  // Focus returns to the grid so the next hex key again goes through the filter.
  Table->setFocus();
  Table->setCurrentCell(row, column);
}

bool EepromEditor::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    // Control and Alt combinations are not redirected to the field.
    if (watched == Table && IsHexKey(key->key()) && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
      // Typing on the grid types into the field: a fresh value for the cell.
      Edit->setFocus();
      Edit->selectAll();
      // A copy of the key goes to the field with its whole text selected, so the first digit
      // replaces the old value rather than adding to it.
      QKeyEvent again(QEvent::KeyPress, key->key(), key->modifiers(), key->text());
      QApplication::sendEvent(Edit, &again);
      return true;
    }
    // Enter in the field is consumed here and handled by EnterPressed, so the key goes no further.
    if (watched == Edit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
      EnterPressed();
      return true;
    }
  }
  return QDialog::eventFilter(watched, event);
}

void EepromEditor::Store() {
  const std::string path = Project.EepromFileName();
  // Without the flag a file is still written once a byte was typed: closing must not lose it.
  // A file that did not read stays as it is until the user types new contents.
  if (!path.empty() && (Use->isChecked() || Edited) && (Edited || !LoadFailed)) {
    if (!WriteFileText(path, FormatEepromText(Bytes)))
      Prompt.ShowMessage(TPromptIcon::Error, "Cannot write the EEPROM file " + path + ".");
    // Cleared even after a failed write, so a later Store does not try again unless more bytes are
    // typed.
    Edited = false;
  }
  // The existing settings are read first so their other keys survive when the file is saved to the
  // writing location.
  TIniFile settings(SettingsFileForReading("settings.ini"));
  settings.Load();
  settings.SetPath(SettingsFileForWriting("settings.ini"));
  settings.WriteBool(kSettingsSection, "EEPROM_USED", Use->isChecked());
  settings.Save();
  // The project is marked modified only when the flag really changes.
  if (Project.EepromUsed != Use->isChecked()) {
    Project.EepromUsed = Use->isChecked();
    Project.Modified = true;
  }
}

void EepromEditor::done(int result) {
  // Store runs before QDialog::done so the file and flag are written before the dialog's result is
  // returned.
  Store();
  QDialog::done(result);
}

}  // namespace dedavi::tools
