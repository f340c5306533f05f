/*
 * Builds a dialog with three identical breakpoint groups, a stack-break box and OK, Cancel and
 * Apply buttons, and moves values between the groups and a bound record. Load turns each record
 * breakpoint into text fields through ShowAdvancedBreakpoint and fills the widgets. Store reads
 * each group back through FieldsOf and StoreAdvancedBreakpoint. After a toggle, UpdateEnabling
 * lets the field struct decide which widgets apply. Every button emits recordChanged, but only OK
 * and Apply store first, so Cancel drops the edits.
 */
#include "ide/AdvancedBreakpointPage.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <algorithm>

#include "icd/AdvancedBreakpoints18F.h"

namespace dedavi::ide {

namespace {
// How long a field's hint stays up, in milliseconds.
constexpr int kHintMs = 10000;

QLineEdit* NumberField(QWidget* parent, const char* name, int digits, bool hex, const char* hint) {
  auto* field = new QLineEdit(parent);
  field->setObjectName(QString::fromLatin1(name));
  field->setMaxLength(digits);
  // Only digits (and backspace, which a validator never refuses) get in.
  const QString pattern = hex ? QStringLiteral("[0-9A-Fa-f]{0,%1}").arg(digits) : QStringLiteral("[0-9]{0,%1}").arg(digits);
  field->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), field));
  field->setToolTip(QString::fromLatin1(hint));
  field->setToolTipDuration(kHintMs);
  // Sized in widths of a wide letter, with two letters of margin: a 4-digit field is 6 'W' widths
  // wide.
  field->setMaximumWidth(field->fontMetrics().horizontalAdvance(QLatin1Char('W')) * (digits + 2));
  return field;
}

}  // namespace

AdvancedBreakpointPage::AdvancedBreakpointPage(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmAdvBrk18F"));
  setWindowTitle(QStringLiteral("Enhanced Breakpoints Page"));
  auto* layout = new QVBoxLayout(this);
  for (int i = 0; i < 3; ++i) {
    // The group goes into the array before any of its signals can fire, because its handlers point
    // at this array slot and not at the copy MakeGroup built.
    Groups[static_cast<size_t>(i)] = MakeGroup(i);
    layout->addWidget(Groups[static_cast<size_t>(i)].Box);
  }
  // Sets the first enabled state only now, when every group's pointers are in place.
  for (TGroup& g : Groups) UpdateEnabling(g);
  Stack = new QCheckBox(QStringLiteral("Break on Stack Over/Underflow"), this);
  Stack->setObjectName(QStringLiteral("cbStackBreak"));
  // Always disabled here; Load mirrors the record's StackEvent into it, and Store never reads it.
  Stack->setEnabled(false);
  layout->addWidget(Stack);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto button = [this, buttons](const char* name, const char* text) {
    auto* b = new QPushButton(QString::fromLatin1(text), this);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, a focused button does not become the default, so Enter in a field
    // presses none of them.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  QPushButton* ok = button("btnOK", "OK");
  QPushButton* cancel = button("btnCancel", "Cancel");
  QPushButton* apply = button("btnApply", "Apply");
  layout->addLayout(buttons);
  connect(ok, &QPushButton::clicked, this, [this] {
    Store();
    close();
    emit recordChanged();
  });
  // Cancel stores nothing but still signals, so the listing is redrawn either way.
  connect(cancel, &QPushButton::clicked, this, [this] {
    close();
    emit recordChanged();
  });
  connect(apply, &QPushButton::clicked, this, [this] {
    Store();
    emit recordChanged();
  });
}

// Lays out group index (titled from 1) as a five-row grid: program break, file break, the access
// pair, equal with value, and pass count, which starts at "1". Read access is checked before any
// handler is connected, so no enabling runs on the half-built group.
AdvancedBreakpointPage::TGroup AdvancedBreakpointPage::MakeGroup(int index) {
  TGroup g;
  const QString n = QString::number(index + 1);
  g.Box = new QGroupBox(QStringLiteral("Breakpoint #") + n, this);
  g.Box->setObjectName(QStringLiteral("gbBreakpoint") + n);
  auto* grid = new QGridLayout(g.Box);
  auto label = [&g](const char* text) { return new QLabel(QString::fromLatin1(text), g.Box); };
  g.ProgramBreak = new QCheckBox(QStringLiteral("Program Memory Break"), g.Box);
  g.ProgramAddress = NumberField(g.Box, "edProgramAddress", 4, true, "Enter HEX value in range [0x0000..0xFFFF]");
  g.FileBreak = new QCheckBox(QStringLiteral("File Register Break"), g.Box);
  g.FileAddress = NumberField(g.Box, "edFileAddress", 3, true, "Enter HEX value in range [0x000..0xFFF]");
  g.ReadAccess = new QRadioButton(QStringLiteral("Read Access"), g.Box);
  g.WriteAccess = new QRadioButton(QStringLiteral("Write Access"), g.Box);
  // Makes the two radios exclusive; it is parented to the box and goes when the box does.
  auto* access = new QButtonGroup(g.Box);
  access->addButton(g.ReadAccess);
  access->addButton(g.WriteAccess);
  g.ReadAccess->setChecked(true);
  g.Equal = new QCheckBox(QStringLiteral("File Register Equal"), g.Box);
  g.Value = NumberField(g.Box, "edValue", 2, true, "Enter HEX value in range [0x00..0xFF]");
  g.PassCount = NumberField(g.Box, "edPassCount", 3, false, "Enter DEC value in range [0..255]");
  g.PassCount->setText(QStringLiteral("1"));
  grid->addWidget(g.ProgramBreak, 0, 0);
  grid->addWidget(label("Address"), 0, 1);
  grid->addWidget(g.ProgramAddress, 0, 2);
  grid->addWidget(g.FileBreak, 1, 0);
  grid->addWidget(label("Address"), 1, 1);
  grid->addWidget(g.FileAddress, 1, 2);
  grid->addWidget(g.ReadAccess, 2, 0);
  grid->addWidget(g.WriteAccess, 2, 1, 1, 2);
  grid->addWidget(g.Equal, 3, 0);
  grid->addWidget(label("Value"), 3, 1);
  grid->addWidget(g.Value, 3, 2);
  grid->addWidget(label("Passcount"), 4, 1);
  grid->addWidget(g.PassCount, 4, 2);
  // The empty fourth column takes the spare width, so the fields stay packed to the left.
  grid->setColumnStretch(3, 1);

  // g is returned by value, so the handlers capture the array slot the caller fills. Until then
  // the slot's Box is null and UpdateEnabling returns at once.
  TGroup* self = &Groups[static_cast<size_t>(index)];
  // The two kinds exclude each other.
  connect(g.ProgramBreak, &QCheckBox::toggled, this, [this, self](bool on) {
    // Clearing the other box fires its own handler, so UpdateEnabling runs for both changes.
    if (on) self->FileBreak->setChecked(false);
    UpdateEnabling(*self);
  });
  connect(g.FileBreak, &QCheckBox::toggled, this, [this, self](bool on) {
    if (on) self->ProgramBreak->setChecked(false);
    UpdateEnabling(*self);
  });
  // A change of access kind or of the equal box can change which fields apply.
  for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{g.ReadAccess, g.WriteAccess, g.Equal})
    connect(b, &QAbstractButton::toggled, this, [this, self] { UpdateEnabling(*self); });
  return g;
}

// Copies check states and raw text without parsing: an empty field gives an empty string, and read
// access is WriteAccess being false.
TAdvancedBreakpointFields18F AdvancedBreakpointPage::FieldsOf(const TGroup& g) {
  TAdvancedBreakpointFields18F f;
  f.ProgramBreak = g.ProgramBreak->isChecked();
  f.ProgramAddress = g.ProgramAddress->text().toStdString();
  f.FileBreak = g.FileBreak->isChecked();
  f.FileAddress = g.FileAddress->text().toStdString();
  f.WriteAccess = g.WriteAccess->isChecked();
  f.EqualChecked = g.Equal->isChecked();
  f.EqualValue = g.Value->text().toStdString();
  f.PassCount = g.PassCount->text().toStdString();
  return f;
}

// Groups whose widgets are not built yet are skipped. The radios follow the file-address field's
// rule.
void AdvancedBreakpointPage::UpdateEnabling(TGroup& g) {
  if (!g.Box) return;
  const TAdvancedBreakpointFields18F f = FieldsOf(g);
  g.ProgramAddress->setEnabled(f.ProgramFieldsEnabled());
  g.FileAddress->setEnabled(f.FileFieldsEnabled());
  g.ReadAccess->setEnabled(f.FileFieldsEnabled());
  g.WriteAccess->setEnabled(f.FileFieldsEnabled());
  g.Equal->setEnabled(f.EqualEnabled());
  g.Value->setEnabled(f.EqualValueEnabled());
  g.PassCount->setEnabled(f.PassCountEnabled());
}

// 5 shows all three groups and -1 hides them all. Load and Store still handle hidden groups.
void AdvancedBreakpointPage::SetHardwareBreakpoints(int count) {
  Visible = std::clamp(count, 0, 3);
  for (int i = 0; i < 3; ++i) Groups[static_cast<size_t>(i)].Box->setVisible(i < Visible);
  adjustSize();
}

// Without a bound record each group shows a default breakpoint. Setting the boxes fires the toggle
// handlers on partly loaded values, so the final UpdateEnabling settles the group once every
// widget is set.
void AdvancedBreakpointPage::Load() {
  for (size_t i = 0; i < Groups.size(); ++i) {
    TGroup& g = Groups[i];
    const TAdvancedBreakpointFields18F f =
        ShowAdvancedBreakpoint(Record ? Record->Breakpoints[i] : TAdvancedBreakpoint18F());
    g.ProgramBreak->setChecked(f.ProgramBreak);
    g.FileBreak->setChecked(f.FileBreak);
    // The no-address value is wider than the field: an unset address shows empty.
    g.ProgramAddress->setText(f.ProgramAddress.size() > 4 ? QString() : QString::fromStdString(f.ProgramAddress));
    g.FileAddress->setText(QString::fromStdString(f.FileAddress));
    (f.WriteAccess ? g.WriteAccess : g.ReadAccess)->setChecked(true);
    g.Equal->setChecked(f.EqualChecked);
    g.Value->setText(QString::fromStdString(f.EqualValue));
    g.PassCount->setText(QString::fromStdString(f.PassCount));
    UpdateEnabling(g);
  }
  Stack->setChecked(Record && Record->StackEvent);
}

// Writes all three groups, hidden ones too; StackEvent is left as it was.
void AdvancedBreakpointPage::Store() {
  if (!Record) return;
  for (size_t i = 0; i < Groups.size(); ++i) Record->Breakpoints[i] = StoreAdvancedBreakpoint(FieldsOf(Groups[i]));
}

// Reloads each time, so edits from an earlier showing that were never applied are lost. Raise and
// activate bring a page that is already open to the front.
void AdvancedBreakpointPage::Open() {
  Load();
  show();
  raise();
  activateWindow();
}

}  // namespace dedavi::ide
