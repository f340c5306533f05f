/*
 * Shows the preferences in a tabbed dialog that works on Prefs, its own object built from the one
 * it was given. Each page builder fills its widgets from Prefs and keeps them in members. Collect
 * reads them back into Prefs, and Apply saves Prefs and the colour scheme and then emits applied.
 * Templates are the exception: edits on the Auto Complete page go straight into Prefs.Templates.
 * OK runs Apply and closes; Cancel closes without collecting, though an earlier Apply has already
 * saved.
 */
#include "ide/PreferencesDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "ide/ColorSchemePage.h"
#include "ide/ExternalPrograms.h"
#include "ide/TextCodec.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {
namespace {

// Every std::string going into Qt passes through Q and every text coming back through S, so the
// same codec is used both ways.
QString Q(const std::string& s) { return DecodeCp1252(s); }
std::string S(const QString& s) { return EncodeCp1252(s); }

// The list has no parent here; the layout it is added to takes it over.
QListWidget* PathList(const std::vector<std::string>& paths) {
  auto* list = new QListWidget;
  for (const std::string& p : paths) list->addItem(Q(p));
  return list;
}

// Duplicates are dropped and the first occurrence keeps its place: A, B, A gives A, B.
std::vector<std::string> PathsOf(const QListWidget* list) {
  std::vector<std::string> paths;
  for (int i = 0; i < list->count(); ++i) {
    std::string p = S(list->item(i)->text());
    if (std::find(paths.begin(), paths.end(), p) == paths.end()) paths.push_back(p);
  }
  return paths;
}

}  // namespace

PreferencesDialog::PreferencesDialog(const Preferences& current, IUserPrompt& prompt, QWidget* parent)
    : QDialog(parent), Prefs(current), Prompt(prompt) {
  setObjectName(QStringLiteral("frmOptionsDlg"));
  setWindowTitle(QStringLiteral("Preferences"));
  auto* tabs = new QTabWidget(this);
  tabs->addTab(EditorPage(), QStringLiteral("Editor"));
  tabs->addTab(OutputPage(), QStringLiteral("Output"));
  // The colour page keeps its own scheme state. Collect reads it through SchemeName and Apply
  // writes it through SaveScheme.
  ColorPage = new ColorSchemePage(Q(Prefs.ColorSchemeName), Prompt);
  tabs->addTab(ColorPage, QStringLiteral("Colors"));
  tabs->addTab(ToolsPage(), QStringLiteral("Tools"));
  tabs->addTab(AutoCorrectPage(), QStringLiteral("Auto Correct"));
  tabs->addTab(AutoCompletePage(), QStringLiteral("Auto Complete"));
  tabs->addTab(PathsPage(), QStringLiteral("Paths"));
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  QPushButton* apply = buttons->addButton(QStringLiteral("A&pply"), QDialogButtonBox::ApplyRole);
  connect(apply, &QPushButton::clicked, this, &PreferencesDialog::Apply);
  // OK applies and then closes, even when Apply reports a failure.
  connect(buttons, &QDialogButtonBox::accepted, this, [this] {
    Apply();
    accept();
  });
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(tabs);
  layout->addWidget(buttons);
  resize(640, 520);
}

// Every box is registered under its flag because Collect rebuilds the whole flags word from
// FlagBoxes. A disabled box still carries its loaded state into that word.
QCheckBox* PreferencesDialog::Flag(TOptionFlag flag, const QString& caption, bool enabled) {
  auto* box = new QCheckBox(caption);
  box->setChecked(Prefs.Has(flag));
  box->setEnabled(enabled);
  FlagBoxes[flag] = box;
  return box;
}

QWidget* PreferencesDialog::EditorPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  auto* autoSave = new QHBoxLayout;
  autoSave->addWidget(Flag(ofAutoSave, QStringLiteral("&Enable Auto Save")));
  AutoSaveMinutes = new QSpinBox;
  AutoSaveMinutes->setRange(1, 60);
  AutoSaveMinutes->setValue(Prefs.AutoSaveMinutes);
  AutoSaveMinutes->setSuffix(QStringLiteral(" min"));
  autoSave->addWidget(AutoSaveMinutes);
  autoSave->addStretch();
  layout->addLayout(autoSave);
  HighlightLine = new QCheckBox(QStringLiteral("Highlight active &line"));
  HighlightLine->setChecked(Prefs.HighlightActiveLine);
  layout->addWidget(HighlightLine);
  layout->addWidget(Flag(ofHighlightBeginEnd, QStringLiteral("Highlight &begin..end pairs")));
  layout->addWidget(Flag(ofHighlightBrackets, QStringLiteral("Highlight b&rackets")));
  layout->addWidget(Flag(ofAutoCorrect, QStringLiteral("&Enable Auto Correct")));
  // Kept (and owned by the page) though hidden: the flag it carries is saved with the others.
  QCheckBox* complete = Flag(ofAutoComplete, QStringLiteral("&Enable Auto Complete"));
  layout->addWidget(complete);
  complete->setVisible(false);
  // These start disabled: the user cannot change them, yet their loaded state is saved back.
  layout->addWidget(Flag(ofAutoBackup, QStringLiteral("&Auto Backup"), false));
  layout->addWidget(Flag(ofSaveBreakpoints, QStringLiteral("Save &Breakpoints"), false));
  layout->addWidget(Flag(ofSaveBookmarks, QStringLiteral("Save Book&marks"), false));

  auto* reload = new QGroupBox(QStringLiteral("&Reload modified files"));
  auto* reloadLayout = new QHBoxLayout(reload);
  ReloadAsk = new QRadioButton(QStringLiteral("A&sk"));
  ReloadAlways = new QRadioButton(QStringLiteral("&Always"));
  ReloadNever = new QRadioButton(QStringLiteral("&Never"));
  for (QRadioButton* r : {ReloadAsk, ReloadAlways, ReloadNever}) reloadLayout->addWidget(r);
  // Load leaves exactly one reload bit set. If Prefs holds none, no button starts checked and
  // Collect then picks Ask.
  ReloadAsk->setChecked(Prefs.Has(ofReloadAsk));
  ReloadAlways->setChecked(Prefs.Has(ofReloadAlways));
  ReloadNever->setChecked(Prefs.Has(ofReloadNever));
  layout->addWidget(reload);

  auto* comments = new QGroupBox(QStringLiteral("Comment &Style"));
  auto* commentLayout = new QVBoxLayout(comments);
  SingleLineComments = new QRadioButton(QStringLiteral("&Single Line Comment  ( // )"));
  BlockComments = new QRadioButton(QStringLiteral("&Multiple Lines Comments (/*    */)"));
  commentLayout->addWidget(SingleLineComments);
  commentLayout->addWidget(BlockComments);
  (Prefs.CommentStyle == 1 ? BlockComments : SingleLineComments)->setChecked(true);
  layout->addWidget(comments);

  RestoreProject = new QCheckBox(QStringLiteral("Restore &Last Opened Project"));
  RestoreProject->setChecked(Prefs.RestoreLastProject);
  RestoreFiles = new QCheckBox(QStringLiteral("Restore &All Opened Files"));
  RestoreFiles->setChecked(Prefs.RestoreOpenFiles);
  layout->addWidget(RestoreProject);
  layout->addWidget(RestoreFiles);
  layout->addStretch();
  return page;
}

QWidget* PreferencesDialog::OutputPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(Flag(ofGenerateAsm, QStringLiteral("Generate &ASM file")));
  layout->addWidget(Flag(ofSymbolicNames, QStringLiteral("Use &Symbolic Names"), false));
  layout->addWidget(Flag(ofAppendFlashConstants, QStringLiteral("Append &FLASH constants")));
  layout->addWidget(Flag(ofIncludeRomAddresses, QStringLiteral("Include &ROM addresses")));
  layout->addWidget(Flag(ofIncludeHexOpcodes, QStringLiteral("Include &HEX opcodes")));
  layout->addWidget(Flag(ofGenerateList, QStringLiteral("Generate &LIST file")));
  CSourceLines = new QCheckBox(QStringLiteral("Include &C source lines in output files"));
  CSourceLines->setChecked(Prefs.IncludeCSourceLines);
  layout->addWidget(CSourceLines);
  auto* form = new QFormLayout;
  Optimization = new QComboBox;
  // The item index equals the level, so setCurrentIndex here and currentIndex in Collect map
  // levels 0..5 directly.
  for (int level = 0; level <= 5; ++level) Optimization->addItem(QString::number(level));
  Optimization->setCurrentIndex(Prefs.OptimizationLevel);
  form->addRow(QStringLiteral("&Optimization Level"), Optimization);
  Programmer = new QComboBox;
  Programmer->addItems({QStringLiteral("Programmer in its own folder"), QStringLiteral("Programmer under Tools/")});
  // Shown clamped to 0..1, and Collect stores the index, so a stored 2 is saved back as 1.
  Programmer->setCurrentIndex(std::clamp(Prefs.Programmer, 0, 1));
  form->addRow(QStringLiteral("Programmer"), Programmer);
  CloseProgrammer = new QCheckBox(QStringLiteral("Close when &finished"));
  CloseProgrammer->setChecked(Prefs.CloseProgrammerWhenFinished);
  form->addRow(QString(), CloseProgrammer);
  const char* const labels[] = {"Programmer program", "Programmer under Tools/", "J-family programmer"};
  // labels, paths and ProgrammerPaths share indices 0..2, the order in which Collect reads the
  // three fields.
  const std::string* paths[] = {&Prefs.ProgrammerPath, &Prefs.ToolsProgrammerPath, &Prefs.JProgrammerPath};
  for (int i = 0; i < 3; ++i) {
    ProgrammerPaths[i] = new QLineEdit(Q(*paths[i]));
    form->addRow(QString::fromLatin1(labels[i]), ProgrammerPaths[i]);
  }
  layout->addLayout(form);
  layout->addStretch();
  return page;
}

QWidget* PreferencesDialog::ToolsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // The column order Name, File, Parameters, Shortcut differs from TTool's field order; Collect
  // maps columns 1, 2, 0, 3 back.
  Tools = new QTableWidget(0, 4);
  Tools->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("File"), QStringLiteral("Parameters"),
                                    QStringLiteral("Shortcut")});
  Tools->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
  for (const TTool& t : Prefs.Tools) {
    int row = Tools->rowCount();
    Tools->insertRow(row);
    Tools->setItem(row, 0, new QTableWidgetItem(Q(t.Name)));
    Tools->setItem(row, 1, new QTableWidgetItem(Q(t.FileName)));
    Tools->setItem(row, 2, new QTableWidgetItem(Q(t.Parameters)));
    Tools->setItem(row, 3, new QTableWidgetItem(Q(t.ShortCut)));
  }
  // This is connected after the loaded rows are in, so stored shortcuts are not checked. Clearing
  // a bad entry raises itemChanged again, and the empty-text test ends that second call.
  connect(Tools, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
    if (item->column() != 3 || item->text().isEmpty()) return;
    QKeySequence key(item->text(), QKeySequence::PortableText);
    // Valid means a single key combination in portable text, such as "Ctrl+F9", whose key Qt
    // recognises. "Ctrl+K, Ctrl+D" holds two combinations and is refused.
    bool valid = key.count() == 1 && key[0].key() != Qt::Key_unknown && key[0].key() != Qt::Key(0);
    if (!valid) {
      item->setText(QString());
      Prompt.ShowMessage(TPromptIcon::Error, "Invalid shortcut.");
    }
  });
  layout->addWidget(Tools);
  layout->addWidget(new QLabel(QStringLiteral("Macros: %HEX_FILE_NAME %ASM_FILE_NAME %LIST_FILE_NAME %PROJECT_FILE_NAME "
                                              "%CHIP_NAME %CLOCK %UNIT_FILE_NAME %ROW %COLUMN %WORD_AT_CURSOR")));
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton(QStringLiteral("A&dd..."));
  auto* remove = new QPushButton(QStringLiteral("Remove"));
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, [this] {
    // The limit is checked before the file dialog, so no file is asked for that could not be
    // added; AddTool checks it again.
    if (Tools->rowCount() >= static_cast<int>(Preferences::kToolSlots)) {
      Prompt.ShowMessage(TPromptIcon::Warning, "Only five tools are currently supported");
      return;
    }
    QString file = QFileDialog::getOpenFileName(this, QStringLiteral("Add Tool"), QString(), QStringLiteral("All Files (*)"));
    if (!file.isEmpty()) AddTool(file);
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    if (Tools->currentRow() >= 0) Tools->removeRow(Tools->currentRow());
  });

  auto* programs = new QGroupBox(QStringLiteral("External programs"));
  auto* form = new QFormLayout(programs);
  // ProgramPathBoxes is filled in kExternalPrograms order, which Collect relies on to match boxes
  // to keys.
  for (size_t i = 0; i < kExternalPrograms.size(); ++i) {
    const TExternalProgram& program = kExternalPrograms[i];
    auto it = Prefs.ProgramPaths.find(program.Key);
    auto* path = new QLineEdit(it == Prefs.ProgramPaths.end() ? QString() : Q(it->second));
    // The placeholder comes from a default Preferences, whose ProgramPaths is empty, so it shows
    // the default path below the program folder.
    path->setPlaceholderText(Q(Preferences().ProgramPath(i)));
    ProgramPathBoxes.push_back(path);
    form->addRow(QString::fromLatin1(program.Caption), path);
  }
  layout->addWidget(programs);
  return page;
}

void PreferencesDialog::AddTool(const QString& fileName) {
  if (Tools->rowCount() >= static_cast<int>(Preferences::kToolSlots)) {
    Prompt.ShowMessage(TPromptIcon::Warning, "Only five tools are currently supported");
    return;
  }
  int row = Tools->rowCount();
  Tools->insertRow(row);
  // The name is the file name without its last extension: "/opt/x/run.flash.sh" gives "run.flash".
  Tools->setItem(row, 0, new QTableWidgetItem(QFileInfo(fileName).completeBaseName()));
  Tools->setItem(row, 1, new QTableWidgetItem(fileName));
  Tools->setItem(row, 2, new QTableWidgetItem(QString()));
  Tools->setItem(row, 3, new QTableWidgetItem(QString()));
}

QWidget* PreferencesDialog::AutoCorrectPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  Corrections = new QTableWidget(0, 2);
  Corrections->setHorizontalHeaderLabels({QStringLiteral("&Original:"), QStringLiteral("C&orrected:")});
  Corrections->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
  for (const auto& [from, to] : Prefs.AutoCorrect) {
    int row = Corrections->rowCount();
    Corrections->insertRow(row);
    Corrections->setItem(row, 0, new QTableWidgetItem(Q(from)));
    Corrections->setItem(row, 1, new QTableWidgetItem(Q(to)));
  }
  layout->addWidget(Corrections);
  auto* buttons = new QHBoxLayout;
  auto* add = new QPushButton(QStringLiteral("&Add"));
  auto* remove = new QPushButton(QStringLiteral("&Remove"));
  buttons->addWidget(add);
  buttons->addWidget(remove);
  buttons->addStretch();
  layout->addLayout(buttons);
  connect(add, &QPushButton::clicked, this, [this] {
    int row = Corrections->rowCount();
    Corrections->insertRow(row);
    // New rows get empty items so that editing finds an item in each cell; empty pairs are saved
    // as they are.
    Corrections->setItem(row, 0, new QTableWidgetItem);
    Corrections->setItem(row, 1, new QTableWidgetItem);
    Corrections->setCurrentCell(row, 0);
  });
  connect(remove, &QPushButton::clicked, this, [this] {
    if (Corrections->currentRow() < 0) return;
    // No is the default answer, so the row stays unless the user confirms.
    if (Prompt.Ask("Remove selected item?", TPromptButtons::YesNo, TPromptAnswer::No) == TPromptAnswer::Yes)
      Corrections->removeRow(Corrections->currentRow());
  });
  return page;
}

QWidget* PreferencesDialog::AutoCompletePage() {
  auto* page = new QWidget;
  auto* layout = new QHBoxLayout(page);
  auto* left = new QVBoxLayout;
  TemplateList = new QListWidget;
  // Row i of the list and Prefs.Templates[i] stay parallel. Rows are only appended, by the Add
  // button below, which appends to both.
  for (const TAutoCompleteTemplate& t : Prefs.Templates) TemplateList->addItem(Q(t.KeyWord + " | " + t.Description));
  left->addWidget(TemplateList);
  auto* add = new QPushButton(QStringLiteral("&Add"));
  left->addWidget(add);
  TemplateCode = new QPlainTextEdit;
  TemplateCode->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  layout->addLayout(left, 1);
  layout->addWidget(TemplateCode, 2);
  connect(TemplateList, &QListWidget::currentRowChanged, this, [this](int row) {
    // setPlainText raises textChanged, which writes the same text back into the row just selected.
    if (row >= 0 && row < static_cast<int>(Prefs.Templates.size())) TemplateCode->setPlainText(Q(Prefs.Templates[row].Code));
  });
  connect(TemplateCode, &QPlainTextEdit::textChanged, this, [this] {
    int row = TemplateList->currentRow();
    // The code is written to Prefs on every change, so Collect has nothing to gather for
    // templates.
    if (row >= 0 && row < static_cast<int>(Prefs.Templates.size())) Prefs.Templates[row].Code = S(TemplateCode->toPlainText());
  });
  connect(TemplateList, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
    int row = TemplateList->row(item);
    QString text = item->text();
    // The text is split at its first " | ": "for | loop" gives key word "for" and description
    // "loop". Without " | " the whole text becomes the key word and the description is empty.
    qsizetype bar = text.indexOf(QStringLiteral(" | "));
    Prefs.Templates[row].KeyWord = S(bar < 0 ? text : text.left(bar));
    Prefs.Templates[row].Description = S(bar < 0 ? QString() : text.mid(bar + 3));
  });
  connect(add, &QPushButton::clicked, this, [this] {
    // The template is appended before the item so that the currentRowChanged raised by
    // setCurrentItem finds its row in Prefs.Templates.
    Prefs.Templates.push_back({"new", "description", "{put your code here|}"});
    auto* item = new QListWidgetItem(QStringLiteral("new | description"));
    item->setFlags(item->flags() | Qt::ItemIsEditable);
    TemplateList->addItem(item);
    TemplateList->setCurrentItem(item);
  });
  // Loaded items become editable so that key word and description can be renamed in place.
  for (int i = 0; i < TemplateList->count(); ++i) TemplateList->item(i)->setFlags(TemplateList->item(i)->flags() | Qt::ItemIsEditable);
  return page;
}

QWidget* PreferencesDialog::PathsPage() {
  auto* page = new QWidget;
  auto* layout = new QVBoxLayout(page);
  // Builds one group for a path list and stores the new list through the reference into
  // SearchPaths or IncludePaths. The buttons capture the list pointer itself, not the reference.
  auto section = [&](const QString& title, QListWidget*& list, const std::vector<std::string>& paths) {
    auto* box = new QGroupBox(title);
    auto* boxLayout = new QHBoxLayout(box);
    list = PathList(paths);
    boxLayout->addWidget(list);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Add..."));
    auto* remove = new QPushButton(QStringLiteral("Remove"));
    auto* purge = new QPushButton(QStringLiteral("Purge Invalid Paths"));
    for (QPushButton* b : {add, remove, purge}) buttons->addWidget(b);
    buttons->addStretch();
    boxLayout->addLayout(buttons);
    QListWidget* target = list;
    connect(add, &QPushButton::clicked, this, [this, target] {
      QString dir = QFileDialog::getExistingDirectory(this, QStringLiteral("Add Path"));
      // Directories are stored as absolute paths with a trailing "/".
      if (!dir.isEmpty()) target->addItem(QDir(dir).absolutePath() + "/");
    });
    // With no current item this deletes a null pointer, which does nothing.
    connect(remove, &QPushButton::clicked, this, [target] { delete target->currentItem(); });
    connect(purge, &QPushButton::clicked, this, [target] {
      // Walking from the end keeps the indices still to visit valid while items are removed; an
      // entry is purged when it does not name an existing directory.
      for (int i = target->count() - 1; i >= 0; --i)
        if (!QFileInfo(target->item(i)->text()).isDir()) delete target->takeItem(i);
    });
    layout->addWidget(box);
  };
  section(QStringLiteral("Search paths"), SearchPaths, Prefs.SearchPaths);
  section(QStringLiteral("Include paths"), IncludePaths, Prefs.IncludePaths);
  return page;
}

void PreferencesDialog::Collect() {
  // The word starts at 0, so any bit without a registered box or reload button, such as one only
  // the settings file held, is cleared on Apply.
  uint32_t flags = 0;
  for (const auto& [flag, box] : FlagBoxes)
    if (box->isChecked()) flags |= flag;
  flags |= ofSymbolicNames;
  // Exactly one reload bit is set: Always, else Never, else Ask.
  flags |= ReloadAlways->isChecked() ? ofReloadAlways : ReloadNever->isChecked() ? ofReloadNever : ofReloadAsk;
  Prefs.Flags = flags;
  Prefs.AutoSaveMinutes = AutoSaveMinutes->value();
  Prefs.HighlightActiveLine = HighlightLine->isChecked();
  Prefs.CommentStyle = BlockComments->isChecked() ? 1 : 0;
  Prefs.RestoreLastProject = RestoreProject->isChecked();
  Prefs.RestoreOpenFiles = RestoreFiles->isChecked();
  Prefs.IncludeCSourceLines = CSourceLines->isChecked();
  Prefs.OptimizationLevel = Optimization->currentIndex();
  Prefs.ColorSchemeName = S(ColorPage->SchemeName());
  Prefs.Programmer = Programmer->currentIndex();
  Prefs.CloseProgrammerWhenFinished = CloseProgrammer->isChecked();
  Prefs.ProgrammerPath = S(ProgrammerPaths[0]->text());
  Prefs.ToolsProgrammerPath = S(ProgrammerPaths[1]->text());
  Prefs.JProgrammerPath = S(ProgrammerPaths[2]->text());
  Prefs.ProgramPaths.clear();
  for (size_t i = 0; i < kExternalPrograms.size(); ++i) {
    // Blank or whitespace-only fields are left out so that ProgramPath uses the default.
    std::string path = S(ProgramPathBoxes[i]->text().trimmed());
    if (!path.empty()) Prefs.ProgramPaths[kExternalPrograms[i].Key] = path;
  }
  Prefs.Tools.clear();
  // A cell without an item reads as "".
  auto cell = [](QTableWidget* t, int r, int c) { return t->item(r, c) ? S(t->item(r, c)->text()) : std::string(); };
  // Rows beyond kToolSlots are dropped.
  for (int r = 0; r < Tools->rowCount() && r < static_cast<int>(Preferences::kToolSlots); ++r)
    Prefs.Tools.push_back({cell(Tools, r, 1), cell(Tools, r, 2), cell(Tools, r, 0), cell(Tools, r, 3)});
  Prefs.AutoCorrect.clear();
  // Every row is kept, including rows left empty.
  for (int r = 0; r < Corrections->rowCount(); ++r) Prefs.AutoCorrect.emplace_back(cell(Corrections, r, 0), cell(Corrections, r, 1));
  Prefs.SearchPaths = PathsOf(SearchPaths);
  Prefs.IncludePaths = PathsOf(IncludePaths);
}

bool PreferencesDialog::Apply() {
  Collect();
  bool ok = Prefs.Save();
  // When the scheme fails, both messages are shown, since ok is then false.
  if (!ColorPage->SaveScheme()) {
    Prompt.ShowMessage(TPromptIcon::Error, "The colour scheme could not be written to the settings folder.");
    ok = false;
  }
  if (!ok) Prompt.ShowMessage(TPromptIcon::Error, "The preferences could not be written to the settings folder.");
  // applied is emitted even after a failed write and carries the settings as edited.
  emit applied(Prefs);
  return ok;
}

}  // namespace dedavi::ide
