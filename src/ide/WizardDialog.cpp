/*
 * Edits a TProjectWizard in place: each control's change handler writes its value straight into
 * the wizard's fields, and the device, Default, Clear All and scheme actions call the wizard and
 * then rebuild the flag list from Wizard.Options. The constructor only builds and wires the
 * controls, so Load must run before the dialog is shown. The Filling flag is set while the code
 * itself refills the device box and the flag list, so those two handlers ignore the changes the
 * code makes. OK is enabled only while Wizard.OkEnabled() holds, and pressing it closes the dialog
 * only if Wizard.Confirm agrees.
 */
#include "ide/WizardDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "ide/TextCodec.h"
#include "project/ProjectWizard.h"

namespace dedavi::ide {

WizardDialog::WizardDialog(TProjectWizard& wizard, IUserPrompt& prompt, QWidget* parent)
    : QDialog(parent), Wizard(wizard), Prompt(prompt) {
  setObjectName(QStringLiteral("frmWizard"));
  // The validator allows at most kMaxProjectNameLength characters: one leading letter plus up to
  // kMaxProjectNameLength - 1 more. A limit of 8, for example, gives "{0,7}".
  Name = new QLineEdit(this);
  // A letter first, then letters, digits and "_"; typing stops past the longest name.
  Name->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("[A-Za-z][A-Za-z0-9_]{0,%1}").arg(kMaxProjectNameLength - 1)), Name));
  Folder = new QLineEdit(this);
  Browse = new QPushButton(QStringLiteral("..."), this);
  Browse->setMaximumWidth(32);
  Description = new QLineEdit(this);
  Device = new QComboBox(this);
  Device->setMaxVisibleItems(20);
  Clock = new QLineEdit(this);
  // In a Qt input mask "9" is an optional digit, so the clock takes up to three digits before the
  // point and six after it.
  Clock->setInputMask(QStringLiteral("999.999999"));
  Clock->setMaximumWidth(110);
  Flags = new QListWidget(this);
  Flags->setObjectName(QStringLiteral("DeviceFlags"));
  Scheme = new QComboBox(this);
  Scheme->setEditable(true);
  Scheme->setMinimumWidth(160);

  auto* folderRow = new QHBoxLayout;
  folderRow->addWidget(Folder);
  folderRow->addWidget(Browse);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Project Name:"), Name);
  form->addRow(QStringLiteral("Project Path:"), folderRow);
  form->addRow(QStringLiteral("Description:"), Description);
  form->addRow(QStringLiteral("Device:"), Device);
  form->addRow(QStringLiteral("Clock:"), Clock);

  auto* defaults = new QPushButton(QStringLiteral("&Default"), this);
  auto* clearAll = new QPushButton(QStringLiteral("&Clear All"), this);
  auto* newScheme = new QPushButton(QStringLiteral("New"), this);
  auto* saveScheme = new QPushButton(QStringLiteral("Save"), this);
  auto* removeScheme = new QPushButton(QStringLiteral("Remove"), this);
  auto* flagButtons = new QHBoxLayout;
  flagButtons->addWidget(defaults);
  flagButtons->addWidget(clearAll);
  flagButtons->addStretch();
  auto* schemeRow = new QHBoxLayout;
  schemeRow->addWidget(new QLabel(QStringLiteral("Scheme:"), this));
  schemeRow->addWidget(Scheme, 1);
  schemeRow->addWidget(newScheme);
  schemeRow->addWidget(saveScheme);
  schemeRow->addWidget(removeScheme);
  auto* flagBox = new QGroupBox(QStringLiteral("Device Flags:"), this);
  auto* flagLayout = new QVBoxLayout(flagBox);
  flagLayout->addLayout(schemeRow);
  flagLayout->addWidget(Flags, 1);
  flagLayout->addLayout(flagButtons);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  // Kept so that UpdateOk can switch the button on and off.
  Ok = buttons->button(QDialogButtonBox::Ok);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(flagBox, 1);
  layout->addWidget(buttons);
  resize(520, 620);

  // The OK button goes to the overridden accept, so the wizard's Confirm runs before the dialog
  // closes.
  connect(buttons, &QDialogButtonBox::accepted, this, &WizardDialog::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // Every keystroke in the name or folder box updates the wizard and rechecks whether OK may be
  // pressed.
  connect(Name, &QLineEdit::textChanged, this, [this](const QString& t) {
    Wizard.Name = t.toStdString();
    UpdateOk();
  });
  connect(Folder, &QLineEdit::textChanged, this, [this](const QString& t) {
    Wizard.Folder = t.toStdString();
    UpdateOk();
  });
  connect(Description, &QLineEdit::textChanged, this, [this](const QString& t) { Wizard.Description = t.toStdString(); });
  connect(Clock, &QLineEdit::textChanged, this, [this](const QString& t) { Wizard.ClockText = t.toStdString(); });
  connect(Browse, &QPushButton::clicked, this, [this] {
    QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Project Path"), Folder->text());
    if (!dir.isEmpty()) Folder->setText(dir);
  });
  // ChooseDevice may settle on a different index than the one picked. The box is set back to
  // Wizard.DeviceIndex with Filling raised, so this handler does not run again, and then the flag
  // list is rebuilt from the wizard's options.
  connect(Device, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (Filling || index < 0) return;
    Wizard.ChooseDevice(index);
    Filling = true;
    Device->setCurrentIndex(Wizard.DeviceIndex);
    Filling = false;
    FillOptions();
  });
  // A row number is an option index, because FillOptions adds one item per option, header rows
  // included, in the same order.
  connect(Flags, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    if (Filling) return;
    Wizard.Options.SetChecked(static_cast<size_t>(Flags->row(item)), item->checkState() == Qt::Checked);
  });
  connect(defaults, &QPushButton::clicked, this, [this] {
    Wizard.Options.CheckDefaults();
    FillOptions();
  });
  connect(clearAll, &QPushButton::clicked, this, [this] {
    Wizard.Options.ClearAll();
    FillOptions();
  });
  // activated fires only for a choice the user makes in the list. The name is stored before
  // SelectScheme runs.
  connect(Scheme, &QComboBox::activated, this, [this](int index) {
    Wizard.SchemeName = Scheme->itemText(index).toStdString();
    Wizard.SelectScheme(index);
    FillOptions();
  });
  // Typed text becomes the scheme name that Save and New work with.
  connect(Scheme, &QComboBox::editTextChanged, this, [this](const QString& t) { Wizard.SchemeName = t.toStdString(); });
  // Rebuilds the scheme list from the wizard and puts Wizard.SchemeName back into the edit field.
  auto refillSchemes = [this] {
    Filling = true;
    Scheme->clear();
    for (const std::string& n : Wizard.Schemes.Names()) Scheme->addItem(DecodeCp1252(n));
    Scheme->setEditText(DecodeCp1252(Wizard.SchemeName));
    Filling = false;
  };
  connect(newScheme, &QPushButton::clicked, this, [this] {
    Wizard.NewScheme();
    Scheme->setEditText(DecodeCp1252(Wizard.SchemeName));
  });
  // After a save or a remove, the list of names may have changed, so it is rebuilt. A remove also
  // changes the options, so the flag list is refilled as well.
  connect(saveScheme, &QPushButton::clicked, this, [this, refillSchemes] {
    Wizard.SaveScheme(Prompt);
    refillSchemes();
  });
  connect(removeScheme, &QPushButton::clicked, this, [this, refillSchemes] {
    Wizard.RemoveScheme(Prompt);
    refillSchemes();
    FillOptions();
  });
}

// Filling stays raised while the controls are filled. This keeps the device handler from calling
// ChooseDevice while items are added and the index is set. LoadSchemes runs before the scheme
// names are read.
void WizardDialog::Load() {
  Filling = true;
  setWindowTitle(DecodeCp1252(Wizard.Caption));
  Wizard.LoadSchemes();
  Name->setText(DecodeCp1252(Wizard.Name));
  Folder->setText(DecodeCp1252(Wizard.Folder));
  // When the wizard does not allow renaming, the name, the folder and the browse button are all
  // locked.
  Name->setReadOnly(!Wizard.NameEditable);
  Folder->setReadOnly(!Wizard.NameEditable);
  Browse->setEnabled(Wizard.NameEditable);
  Description->setText(DecodeCp1252(Wizard.Description));
  Clock->setText(DecodeCp1252(Wizard.ClockText));
  Device->clear();
  for (const std::string& d : Wizard.Devices) Device->addItem(DecodeCp1252(d));
  Device->setCurrentIndex(Wizard.DeviceIndex);
  Scheme->clear();
  for (const std::string& n : Wizard.Schemes.Names()) Scheme->addItem(DecodeCp1252(n));
  Scheme->setEditText(DecodeCp1252(Wizard.SchemeName));
  Filling = false;
  FillOptions();
  UpdateOk();
}

// Header options become bold rows that cannot be checked. Every other option becomes a checkbox.
// Filling keeps the setCheckState calls from being written back through SetChecked.
void WizardDialog::FillOptions() {
  Filling = true;
  Flags->clear();
  for (const TConfigOption& option : Wizard.Options.Options()) {
    auto* item = new QListWidgetItem(DecodeCp1252(option.Text), Flags);
    if (option.IsHeader) {
      QFont bold = item->font();
      bold.setBold(true);
      item->setFont(bold);
      item->setFlags(Qt::ItemIsEnabled);
      item->setBackground(QColor(0xE8, 0xE8, 0xF0));
    } else {
      item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
      item->setCheckState(option.Checked ? Qt::Checked : Qt::Unchecked);
    }
  }
  Filling = false;
}

void WizardDialog::UpdateOk() { Ok->setEnabled(Wizard.OkEnabled()); }

// If the wizard refuses, the dialog stays open and focus returns to the name box.
void WizardDialog::accept() {
  if (!Wizard.Confirm(Prompt)) {
    Name->setFocus();
    return;
  }
  QDialog::accept();
}

}  // namespace dedavi::ide
