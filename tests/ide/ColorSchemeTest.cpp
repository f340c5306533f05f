// Colour schemes: the ".col" files, "New"/"Delete" in the preferences, and the chosen scheme's
// colours reaching the editors.
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qscilexercpp.h>

#include "IdeTestSupport.h"
#include "ide/CodeEditor.h"
#include "ide/ColorScheme.h"
#include "ide/ColorSchemePage.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/PreferencesDialog.h"
#include "ide/ToolController.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// Item texts in the box's own order, so the whole list can be compared at once.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

// Saves a default-constructed scheme as folder/name.col, giving a readable file with the default
// colours.
void WriteScheme(const QString& folder, const QString& name) {
  ColorScheme().Save((folder + "/" + name + ".col").toStdString());
}

}  // namespace

class ColorSchemeTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row lists the names already taken and the name NextSchemeName should propose: the lowest
  // free NewSchemeN, counting from 1. Taken names are matched ignoring case, so newscheme1 blocks
  // NewScheme1. With 1, 2 and 4 taken, the gap 3 is chosen.
  void NextSchemeNames_data() {
    QTest::addColumn<QStringList>("taken");
    QTest::addColumn<QString>("proposed");
    QTest::newRow("none") << QStringList{"TavraDream", "zedar"} << "NewScheme1";
    QTest::newRow("first taken, listed last") << QStringList{"TavraDream", "zedar", "NewScheme1"} << "NewScheme2";
    QTest::newRow("a gap") << QStringList{"NewScheme2", "newscheme1", "NewScheme4"} << "NewScheme3";
    QTest::newRow("only a later one") << QStringList{"NewScheme2"} << "NewScheme1";
  }
  void NextSchemeNames() {
    QFETCH(QStringList, taken);
    QFETCH(QString, proposed);
    QCOMPARE(NextSchemeName(taken).value_or("<none>"), proposed);
  }

  void NewSchemeInTheDialog() {
    UserFolderScope user;
    WriteScheme(user.Path(), "NewScheme1");
    RecordingPrompt prompt;
    ColorSchemePage page("TavraDream", prompt);
    // The user's scheme is listed beside the two built-in ones.
    QCOMPARE(Items(page.SchemeBox()), QStringList({"NewScheme1", "TavraDream", "zedar"}));
    // The first push button is New. With NewScheme1 taken, it proposes NewScheme2.
    QTest::mouseClick(page.findChildren<QPushButton*>().at(0), Qt::LeftButton);
    QCOMPARE(page.SchemeName(), QString("NewScheme2"));
    // Names 3 to 99 are added, so every NewSchemeN from 1 to 99 is taken and NewScheme must refuse
    // with the message instead of choosing a name.
    for (int n = 3; n <= 99; ++n) page.SchemeBox()->addItem(QString("NewScheme%1").arg(n));
    page.NewScheme();
    QCOMPARE(prompt.Shown, std::vector<std::string>{"Too many schemes(100)"});
  }

  // answer is -1 where no question is expected, so none is queued. shown is the only message the
  // prompt may record. deleted says whether the file and the box entry must both be gone.
  void DeleteScheme_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("deleted");
    QTest::newRow("built-in") << "TavraDream" << -1 << "Cannot erase system section." << false;
    QTest::newRow("built-in, other case") << "ZEDAR" << -1 << "Cannot erase system section." << false;
    QTest::newRow("own, yes") << "Mine" << int(TPromptAnswer::Yes) << "Are you sure that you want to delete Mine?" << true;
    QTest::newRow("own, no") << "Mine" << int(TPromptAnswer::No) << "Are you sure that you want to delete Mine?" << false;
  }
  void DeleteScheme() {
    QFETCH(QString, name);
    QFETCH(int, answer);
    QFETCH(QString, shown);
    QFETCH(bool, deleted);
    UserFolderScope user;
    WriteScheme(user.Path(), "Mine");
    // A file of the row's own name also exists, so a built-in name is refused for being built-in,
    // not for lacking a file.
    WriteScheme(user.Path(), name);
    RecordingPrompt prompt;
    if (answer >= 0) prompt.Answers.push_back(TPromptAnswer(answer));
    ColorSchemePage page(name, prompt);
    QCOMPARE(page.SchemeName().toLower(), name.toLower());
    // The second push button is Delete.
    QTest::mouseClick(page.findChildren<QPushButton*>().at(1), Qt::LeftButton);
    QCOMPARE(prompt.Shown, std::vector<std::string>{shown.toStdString()});
    QCOMPARE(!QFile::exists(user.Path() + "/" + name + ".col"), deleted);
    // MatchFixedString compares ignoring case.
    QCOMPARE(page.SchemeBox()->findText(name, Qt::MatchFixedString) < 0, deleted);
  }

  // Edited in the dialog, written to its file, read by a new window and drawn by its editors.
  void EditedSchemeReachesTheEditors() {
    UserFolderScope user;
    QTemporaryDir work;
    QString source = work.filePath("c.c");
    QVERIFY(WriteFileText(source.toStdString(), "/* x */ int a;\n"));
    {
      RecordingPrompt prompt;
      MainWindow window(prompt);
      CodeEditor* open = window.Editors()->Open(source);
      PreferencesDialog dialog(window.CurrentPreferences(), prompt);
      // Only through this connection does Apply reach the tools, which restyle the open editors.
      connect(&dialog, &PreferencesDialog::applied, window.Tools(), &ToolController::Apply);
      ColorSchemePage* page = dialog.Colors();
      // The user folder starts with no schemes, so the new one is NewScheme1.
      page->NewScheme();
      page->ChooseAttribute("Comment");
      // ChooseColor stands in for the colour dialog and returns a fixed colour, so the button
      // click needs no user.
      page->ChooseColor = [](const QColor&) { return QColor(0x12, 0x34, 0x56); };
      QTest::mouseClick(page->ForegroundButton(), Qt::LeftButton);
      // The first flag box is bold, as the check on the reopened editor's Comment font shows.
      page->FlagBox(0)->setChecked(true);
      page->ChooseAttribute("Default");
      page->ChooseColor = [](const QColor&) { return QColor(0x20, 0x20, 0x20); };
      QTest::mouseClick(page->BackgroundButton(), Qt::LeftButton);
      // The preview follows at once.
      QCOMPARE(page->Preview()->lexer()->color(QsciLexerCPP::Comment), QColor(0x12, 0x34, 0x56));
      QVERIFY(dialog.Apply());
      QVERIFY(QFile::exists(user.Path() + "/NewScheme1.col"));
      // Open pages take the scheme when it is applied.
      QCOMPARE(open->lexer()->paper(QsciLexerCPP::Default), QColor(0x20, 0x20, 0x20));
      QVERIFY(prompt.Shown.empty());
    }
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QCOMPARE(window.CurrentPreferences().ColorSchemeName, std::string("NewScheme1"));
    CodeEditor* editor = window.Editors()->Open(source);
    QCOMPARE(editor->lexer()->color(QsciLexerCPP::Comment), QColor(0x12, 0x34, 0x56));
    QVERIFY(editor->lexer()->font(QsciLexerCPP::Comment).bold());
    QCOMPARE(editor->lexer()->paper(QsciLexerCPP::Default), QColor(0x20, 0x20, 0x20));
    // An attribute left untouched keeps the colour of a default-constructed scheme.
    QCOMPARE(editor->lexer()->color(QsciLexerCPP::Keyword), ColorScheme().Find("Keyword")->Foreground);
    QVERIFY(prompt.Shown.empty());
  }

  void BrokenOrMissingSchemeGivesDefaultsAndAMessage_data() {
    QTest::addColumn<QByteArray>("content");  // empty: no file
    QTest::newRow("not a scheme") << QByteArray("\x01\x02garbage\n[Comment\nForeground=#zz\n");
    QTest::newRow("missing") << QByteArray();
  }
  void BrokenOrMissingSchemeGivesDefaultsAndAMessage() {
    QFETCH(QByteArray, content);
    UserFolderScope user;
    // Only non-empty content is written, so the missing row leaves no Bad.col.
    if (!content.isEmpty()) QVERIFY(WriteFileText((user.Path() + "/Bad.col").toStdString(), content.toStdString()));
    Preferences p;
    p.ColorSchemeName = "Bad";
    // The saved preferences name Bad, so the next MainWindow loads Bad.col while it starts.
    QVERIFY(p.Save());
    RecordingPrompt prompt;
    MainWindow window(prompt);
    // Exactly one message, naming the file, whether the file was unreadable or absent. The editor
    // then draws with the default scheme.
    QCOMPARE(prompt.Shown.size(), size_t(1));
    QVERIFY(prompt.Saw("Bad.col"));
    CodeEditor* editor = window.Editors()->OpenNew(user.Path() + "/n.c");
    QCOMPARE(editor->lexer()->color(QsciLexerCPP::Comment), ColorScheme().Find("Comment")->Foreground);
    // A scheme whose colours are not colours keeps the defaults for them.
    ColorScheme odd;
    // #zz is not a colour. Load still succeeds, Foreground keeps its default, and Bold is still
    // read.
    QVERIFY(WriteFileText((user.Path() + "/Odd.col").toStdString(), "[Scheme]\n[Comment]\nForeground=#zz\nBold=1\n"));
    std::string problem;
    QVERIFY(odd.Load(user.Path().toStdString() + "/Odd.col", problem));
    QCOMPARE(odd.Find("Comment")->Foreground, ColorScheme().Find("Comment")->Foreground);
    QVERIFY(odd.Find("Comment")->Bold);
  }

  void BuiltInSchemesDiffer() {
    UserFolderScope user;
    ColorScheme light, dark;
    std::string problem;
    // SchemeFileForReading finds the built-in files by scheme name.
    QVERIFY(light.Load(SchemeFileForReading("TavraDream"), problem));
    QVERIFY(dark.Load(SchemeFileForReading("zedar"), problem));
    // QColor lightness runs from 0 to 255; the thresholds require a clearly dark and a clearly
    // light background.
    QVERIFY(dark.Find("Default")->Background.lightness() < 80);
    QVERIFY(light.Find("Default")->Background.lightness() > 200);
  }
};

// Hands a new test object to the caller, who owns it.
QObject* MakeColorSchemeTest() { return new ColorSchemeTest; }

#include "ColorSchemeTest.moc"
