/*
 * Edits one colour scheme at a time in a ColorScheme held by value (Edited). The scheme list, the
 * attribute list, the colour buttons, the flag boxes and the preview all read or write it.
 * ChooseScheme replaces Edited from the scheme's file, and ShowAttribute copies the selected
 * attribute into the controls. Each edit writes back to Edited and reapplies it to the preview.
 * Nothing is written until SaveScheme is called, while DeleteScheme removes the scheme's file at
 * once. The Showing flag keeps ShowAttribute's own checkbox updates from being taken as edits.
 */
#include "ide/ColorSchemePage.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "ide/CodeEditor.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {
namespace {

const char kPreviewText[] =
    "#include \"lcd.h\"\n"
    "/* Blink the LED on PORTB.0 */\n"
    "unsigned char count = 0x10;\n"
    "const char title[] = \"DedavI\";\n"
    "\n"
    "void main(void) {\n"
    "    TRISB = 0;            // all outputs\n"
    "    while (1) {\n"
    "        PORTB ^= 1;\n"
    "        delay_ms(250);\n"
    "        if (++count == 'z') count = 0;\n"
    "    }\n"
    "}\n";

void ShowSwatch(QPushButton* button, const QColor& color) {
  // The caption is white on dark colours (lightness below 128) and black otherwise, so it
  // contrasts with the swatch.
  button->setStyleSheet(QStringLiteral("QPushButton { background-color: %1; color: %2; }")
                            .arg(color.name(), color.lightness() < 128 ? QStringLiteral("white") : QStringLiteral("black")));
}

}  // namespace

ColorSchemePage::ColorSchemePage(const QString& schemeName, IUserPrompt& prompt, QWidget* parent)
    : QWidget(parent), Prompt(prompt) {
  // A cancelled dialog returns an invalid colour, which pick treats as no change.
  ChooseColor = [this](const QColor& initial) { return QColorDialog::getColor(initial, this); };
  Schemes = new QComboBox;
  Schemes->addItems(SchemeNames());
  auto* newScheme = new QPushButton(QStringLiteral("&New Scheme"));
  auto* deleteScheme = new QPushButton(QStringLiteral("&Delete"));
  auto* top = new QHBoxLayout;
  top->addWidget(new QLabel(QStringLiteral("Scheme:")));
  top->addWidget(Schemes, 1);
  top->addWidget(newScheme);
  top->addWidget(deleteScheme);

  Attributes = new QListWidget;
  // Rows come from a default ColorScheme, so they follow the default attribute order. Load never
  // adds attributes, so every row keeps a match in Edited.
  for (const TSchemeAttribute& a : Edited.Attributes) Attributes->addItem(a.Name);
  Attributes->setMaximumWidth(170);
  Foreground = new QPushButton(QStringLiteral("&Foreground..."));
  Background = new QPushButton(QStringLiteral("Bac&kground..."));
  const char* const flagCaptions[] = {"&Bold", "&Italic", "&Underline", "&Strikeout"};
  auto* editing = new QVBoxLayout;
  editing->addWidget(Foreground);
  editing->addWidget(Background);
  for (int i = 0; i < 4; ++i) {
    Flags[i] = new QCheckBox(QString::fromLatin1(flagCaptions[i]));
    editing->addWidget(Flags[i]);
    // Both user clicks and ShowAttribute's setChecked calls fire toggled; AttributeEdited tells
    // them apart by Showing.
    connect(Flags[i], &QCheckBox::toggled, this, &ColorSchemePage::AttributeEdited);
  }
  editing->addStretch();
  PreviewEditor = new CodeEditor;
  PreviewEditor->setText(QString::fromLatin1(kPreviewText));
  PreviewEditor->setReadOnly(true);
  auto* middle = new QHBoxLayout;
  middle->addWidget(Attributes);
  middle->addLayout(editing);
  middle->addWidget(PreviewEditor, 1);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(middle, 1);

  connect(newScheme, &QPushButton::clicked, this, &ColorSchemePage::NewScheme);
  connect(deleteScheme, &QPushButton::clicked, this, &ColorSchemePage::DeleteScheme);
  connect(Schemes, &QComboBox::textActivated, this, &ColorSchemePage::ChooseScheme);
  connect(Attributes, &QListWidget::currentTextChanged, this, &ColorSchemePage::ChooseAttribute);
  auto pick = [this](bool foreground) {
    TSchemeAttribute* a = Current();
    if (!a) return;
    // target refers to the attribute inside Edited, so assigning to it edits the scheme directly.
    QColor& target = foreground ? a->Foreground : a->Background;
    QColor chosen = ChooseColor(target);
    if (!chosen.isValid()) return;
    target = chosen;
    ShowAttribute();
    PreviewEditor->ApplyScheme(Edited);
  };
  connect(Foreground, &QPushButton::clicked, this, [pick] { pick(true); });
  connect(Background, &QPushButton::clicked, this, [pick] { pick(false); });

  // The starting name is matched without case (MatchFixedString). An unknown name leaves no scheme
  // chosen, and Edited keeps the default attributes.
  int at = Schemes->findText(schemeName, Qt::MatchFixedString);
  if (at >= 0) {
    Schemes->setCurrentIndex(at);
    ChooseScheme(Schemes->itemText(at));
  } else {
    Schemes->setCurrentIndex(-1);
  }
  // Selecting the first row fires currentTextChanged, which fills the controls from Edited.
  Attributes->setCurrentRow(0);
}

// An index of -1 means no scheme is chosen and is reported as an empty name.
QString ColorSchemePage::SchemeName() const { return Schemes->currentIndex() >= 0 ? Schemes->currentText() : QString(); }

void ColorSchemePage::NewScheme() {
  QStringList taken;
  // Every name in the list counts as taken, including new ones not yet saved.
  for (int i = 0; i < Schemes->count(); ++i) taken << Schemes->itemText(i);
  std::optional<QString> name = NextSchemeName(taken);
  if (!name) {
    Prompt.ShowMessage(TPromptIcon::Error, "Too many schemes(100)");
    return;
  }
  // The new scheme starts as a copy of what is shown.
  Schemes->addItem(*name);
  // textActivated fires only on the user's choice, not on setCurrentIndex. Edited is therefore not
  // reloaded, and the new name holds the attributes currently shown until it is saved.
  Schemes->setCurrentIndex(Schemes->count() - 1);
}

void ColorSchemePage::DeleteScheme() {
  QString name = SchemeName();
  if (name.isEmpty()) return;
  // Built-in names are matched without case, so "zedar" and "Zedar" are both refused.
  if (IsBuiltInScheme(name)) {
    Prompt.ShowMessage(TPromptIcon::Error, "Cannot erase system section.");
    return;
  }
  if (Prompt.Ask("Are you sure that you want to delete " + name.toStdString() + "?", TPromptButtons::YesNo,
                 TPromptAnswer::No) != TPromptAnswer::Yes)
    return;
  // A file that cannot be deleted is left; the list forgets it all the same.
  QFile::remove(QString::fromStdString(SchemeFileForWriting(name)));
  Schemes->removeItem(Schemes->currentIndex());
  // The first remaining scheme is loaded explicitly, because setCurrentIndex does not emit
  // textActivated. When the list is empty, Edited keeps the deleted scheme's attributes.
  if (Schemes->count() > 0) {
    Schemes->setCurrentIndex(0);
    ChooseScheme(Schemes->itemText(0));
  }
}

void ColorSchemePage::ChooseScheme(const QString& name) {
  ColorScheme scheme;
  std::string problem;
  // An empty name loads nothing. A failed load reports its problem, and the page shows fresh
  // defaults.
  if (!name.isEmpty() && !scheme.Load(SchemeFileForReading(name), problem)) {
    Prompt.ShowMessage(TPromptIcon::Warning, problem);
    scheme = ColorScheme();
  }
  Edited = scheme;
  ShowAttribute();
  PreviewEditor->ApplyScheme(Edited);
}

void ColorSchemePage::ChooseAttribute(const QString& name) {
  QList<QListWidgetItem*> items = Attributes->findItems(name, Qt::MatchExactly);
  // Aligns the list row when the name comes from outside the list; an already selected row is left
  // alone.
  if (!items.isEmpty() && Attributes->currentItem() != items.front()) Attributes->setCurrentItem(items.front());
  ShowAttribute();
}

TSchemeAttribute* ColorSchemePage::Current() {
  // With no current row the result is null, and every edit path then does nothing.
  return Attributes->currentItem() ? Edited.Find(Attributes->currentItem()->text()) : nullptr;
}

void ColorSchemePage::ShowAttribute() {
  TSchemeAttribute* a = Current();
  if (!a) return;
  // Set for the duration of the setChecked calls below, whose toggled signals reach
  // AttributeEdited.
  Showing = true;
  ShowSwatch(Foreground, a->Foreground);
  ShowSwatch(Background, a->Background);
  Flags[0]->setChecked(a->Bold);
  Flags[1]->setChecked(a->Italic);
  Flags[2]->setChecked(a->Underline);
  Flags[3]->setChecked(a->StrikeOut);
  Showing = false;
}

void ColorSchemePage::AttributeEdited() {
  TSchemeAttribute* a = Current();
  // Toggles raised while ShowAttribute fills the boxes are ignored, so showing an attribute never
  // writes it back.
  if (Showing || !a) return;
  a->Bold = Flags[0]->isChecked();
  a->Italic = Flags[1]->isChecked();
  a->Underline = Flags[2]->isChecked();
  a->StrikeOut = Flags[3]->isChecked();
  PreviewEditor->ApplyScheme(Edited);
}

bool ColorSchemePage::SaveScheme() const {
  QString name = SchemeName();
  // When no scheme is chosen, this counts as success and nothing is written.
  return name.isEmpty() || Edited.Save(SchemeFileForWriting(name));
}

}  // namespace dedavi::ide
