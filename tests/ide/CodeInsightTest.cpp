// Code insight in the editor: the explorer follows the page, parameter hints while a call is
// typed, completion, templates and auto-correct.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "compiler/CCompilerNoEmit.h"
#include "ide/CodeEditor.h"
#include "ide/CodeExplorer.h"
#include "ide/CodeInsightController.h"
#include "ide/EditorInsight.h"
#include "ide/EditorTabs.h"
#include "ide/ParameterHintScan.h"
#include "ide/Preferences.h"
#include "project/Paths.h"
#include "IdeTestSupport.h"

using namespace dedavi;
using namespace dedavi::ide;

namespace {

const char* kPage =
    "int total;\n"
    "int add(int a, char b) {\n"
    "  int sum;\n"
    "  return a;\n"
    "}\n"
    "void main(void) {\n"
    "  \n"
    "}\n";

// A library as the loader would hold it: routines of a compiled unit, not yet described.
struct FakeLibrary {
  // Compiled once in the constructor; afterwards only its symbol tables are used, copied into
  // Functions and Variables.
  TCCompilerNoEmit Unit;
  TNameTable Functions, Variables;
  // Compiles a unit that declares lcd_out with three char parameters and the global PORTB. It then
  // copies every function and global the unit reports into the two case-insensitive tables, so
  // "LCD_Out(" and "lcd" still find lcd_out. The hint test expects these char parameters spelled
  // as unsigned char.
  FakeLibrary() {
    Functions.SetCaseSensitive(false);  // as the loader's tables
    Variables.SetCaseSensitive(false);
    Unit.SetText("#\nvoid lcd_out(char row, char col, char *text) { }\nunsigned char PORTB;\n");
    Unit.CompileForInsight();
    for (const auto& [name, f] : Unit.Symbols().Functions.Entries()) Functions.Add(name, f);
    for (const auto& [name, v] : Unit.Symbols().Globals.Entries()) Variables.Add(name, v);
  }
  // The returned callable captures this, so the FakeLibrary must stay alive and in place for as
  // long as an EditorInsight given these symbols can call it. Each call hands out the addresses of
  // the two tables.
  TLibrarySymbols Symbols() {
    return [this] { return std::pair<const TNameTable*, const TNameTable*>(&Functions, &Variables); };
  }
};

// Types text at the caret as the user would, character by character.
void Type(CodeEditor& editor, const QString& text) { QTest::keyClicks(editor.viewport(), text); }

// Looks only one level down and matches by substring, case-sensitively, so a name also finds a
// node whose text holds more than the name. Returns the first match in child order, or nullptr
// when none matches.
QTreeWidgetItem* Child(QTreeWidgetItem* node, const QString& startsWith) {
  for (int i = 0; i < node->childCount(); ++i)
    if (node->child(i)->text(0).contains(startsWith)) return node->child(i);
  return nullptr;
}

}  // namespace

class CodeInsightTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row gives the text before the caret, the routine the scanner should report (empty when
  // none) and the zero-based index of the argument being typed. Commas inside inner parentheses
  // are not counted: in "add((1, 2), 3, " only two commas are at the call's own level, so the
  // index is 2. An unknown inner call such as g(3, is left open and the hint falls back to add.
  // Built-ins such as Delay_ms are found without the lookup, under their lower-case name.
  void ParameterHintScan_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("routine");
    QTest::addColumn<int>("current");
    QTest::newRow("first parameter") << "  add(" << "add" << 0;
    QTest::newRow("second parameter") << "x = add(1, " << "add" << 1;
    QTest::newRow("nested call skipped") << "add(f(1, 2), " << "add" << 1;
    QTest::newRow("unknown inner call") << "add(1, g(3, " << "add" << 1;
    QTest::newRow("parenthesised argument") << "add((1, 2), 3, " << "add" << 2;
    QTest::newRow("built-in at line start") << "Delay_ms(" << "delay_ms" << 0;
    QTest::newRow("built-in with argument call") << "soft_uart_init(PORTB, g(1), " << "soft_uart_init" << 2;
    QTest::newRow("no call") << "x = 1;" << "" << 0;
    QTest::newRow("closed call") << "add(1, 2)" << "" << 0;
  }
  void ParameterHintScan() {
    QFETCH(QString, line);
    QFETCH(QString, routine);
    QFETCH(int, current);
    // The lookup knows only add, matched ignoring case, with three parameters. Every other name,
    // such as f and g, is reported unknown by returning false.
    const TParameterHint hint = dedavi::ide::ScanParameterHint(
        line.toStdString(), [](const std::string& name, std::string& r, std::vector<std::string>& params) {
          if (!SameText(name, "add")) return false;
          r = "add";
          params = {"int a", "char b", "int c"};
          return true;
        });
    // Found must be true exactly for rows with an expected routine; Routine and Current are
    // checked only when something was found.
    QCOMPARE(hint.Found, !routine.isEmpty());
    if (!hint.Found) return;
    QCOMPARE(QString::fromStdString(hint.Routine), routine);
    QCOMPARE(hint.Current, current);
  }

  // The expected text is built from the routine's declaration. The rows cover the page's add
  // matched from ADD (with b's char shown as unsigned char), the library's lcd_out, a built-in,
  // and main, whose void list gives the no-parameters text.
  void TypedCallShowsTheParameterHint_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hint");
    QTest::newRow("function of the page") << "x = ADD(1," << "add(int a, unsigned char b)";
    QTest::newRow("library routine") << "LCD_Out(1, 2, " << "lcd_out(unsigned char row, unsigned char col, unsigned char * text)";
    QTest::newRow("built-in routine") << "delay_ms(" << "delay_ms(const time_in_ms)";
    QTest::newRow("no parameters") << "main(" << "main(*no parameters expected*)";
  }
  void TypedCallShowsTheParameterHint() {
    QFETCH(QString, typed);
    QFETCH(QString, hint);
    FakeLibrary library;
    Preferences prefs;
    CodeEditor editor;
    editor.show();
    editor.setText(QString::fromLatin1(kPage));
    // RefreshNow parses the page at once, so add and main are known before the keys arrive instead
    // of after the timer.
    auto* insight = new EditorInsight(editor, prefs, library.Symbols());
    insight->RefreshNow();
    // Caret at the end of main's blank line, inside its body.
    editor.setCursorPosition(6, 2);
    Type(editor, typed);
    QCOMPARE(insight->LastParameterHint(), hint);
    // A non-zero SCI_CALLTIPACTIVE means the call tip is on screen. Typing the closing parenthesis
    // ends the call, and the tip must then be gone.
    QVERIFY(editor.SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE) != 0);
    Type(editor, QStringLiteral(")"));
    QVERIFY(editor.SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE) == 0);
  }

  // The refresh runs off the window's thread on the timer, and a page with errors keeps the
  // explorer as it was.
  void ExplorerFollowsThePageInPlace() {
    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.c"));
    // EditorTabs opens pages by path, so the page is first written to a temporary file.
    QVERIFY(WriteFileText(path.toStdString(), kPage));
    EditorTabs tabs(prompt);
    CodeExplorer explorer;
    Preferences prefs;
    // The empty braces give the controller no library symbols. The controller attaches an
    // EditorInsight to each page the tabs open and feeds the explorer from it.
    CodeInsightController controller(tabs, explorer, prefs, {});
    CodeEditor* editor = tabs.Open(path);
    QVERIFY(editor);
    // Waits up to five seconds for the timer-driven refresh. Node 0 holds the functions (add and
    // main), node 1 the globals.
    QTRY_COMPARE_WITH_TIMEOUT(explorer.TopNode(0)->childCount(), 2, 5000);
    QTreeWidgetItem* add = Child(explorer.TopNode(0), QStringLiteral("add"));
    QVERIFY(add);
    QCOMPARE(add->childCount(), 3);  // a, b, sum
    QCOMPARE(explorer.TopNode(1)->childCount(), 1);
    QVERIFY(explorer.TopNode(1)->child(0)->text(0).contains(QStringLiteral("total")));

    // Of returns the EditorInsight the controller attached to this editor; its snapshotChanged
    // signal marks each refresh that reached the explorer.
    EditorInsight* insight = EditorInsight::Of(editor);
    QSignalSpy refreshed(insight, &EditorInsight::snapshotChanged);
    // A new global is typed above everything, then Return. Every line below moves down one, and
    // the caret ends at the start of the next line, before int add.
    editor->setCursorPosition(0, 0);
    Type(*editor, QStringLiteral("int limit;"));
    QTest::keyClick(editor->viewport(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(refreshed.count() > 0, 5000);
    QCOMPARE(Child(explorer.TopNode(0), QStringLiteral("add")), add);  // the same node, updated
    QCOMPARE(explorer.TopNode(1)->childCount(), 2);

    // A declaration cut short: the tree keeps its last good state.
    refreshed.clear();
    // Typed at that caret, "struct " turns the line into "struct int add(int a, char b) {", which
    // cannot parse.
    Type(*editor, QStringLiteral("struct "));
    // A synchronous refresh: a missing signal right after it means the failed parse published
    // nothing, not that the timer has yet to fire.
    insight->RefreshNow();
    QCOMPARE(refreshed.count(), 0);
    QCOMPARE(explorer.TopNode(1)->childCount(), 2);
    QCOMPARE(explorer.TopNode(0)->childCount(), 2);
  }

  void DoubleClickGoesToTheSymbolsLine() {
    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.c"));
    QVERIFY(WriteFileText(path.toStdString(), kPage));
    EditorTabs tabs(prompt);
    CodeExplorer explorer;
    // Shown, so the tree's items have a place on screen for visualItemRect and the mouse.
    explorer.show();
    Preferences prefs;
    CodeInsightController controller(tabs, explorer, prefs, {});
    CodeEditor* editor = tabs.Open(path);
    // Fills the explorer at once, with no wait for the timer.
    EditorInsight::Of(editor)->RefreshNow();
    // Children stay hidden until expanded, and a hidden item's rectangle is empty.
    explorer.Tree()->expandAll();
    QTreeWidgetItem* sum = Child(Child(explorer.TopNode(0), QStringLiteral("add")), QStringLiteral("sum"));
    QVERIFY(sum);
    const QRect rect = explorer.Tree()->visualItemRect(sum);
    // A plain click selects the item first, then the double-click follows it to its line.
    QTest::mouseClick(explorer.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(explorer.Tree()->viewport(), Qt::LeftButton, {}, rect.center());
    int line = -1, index = -1;
    editor->getCursorPosition(&line, &index);
    // getCursorPosition counts from zero; sum is declared on kPage's third line.
    QCOMPARE(line + 1, 3);
  }

  void AssemblyPageListsItsLabels() {
    test::RecordingPrompt prompt;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("boot.ASM"));
    // The upper-case ASM extension still gives an assembly page. The label with a colon, start,
    // goes under node 0, and the bare label at line start, L_main_1, under node 1. The indented
    // directive and instructions, the goto naming L_main_1, and the ; comment add nothing.
    QVERIFY(WriteFileText(path.toStdString(), "\tlist p=16f877a\nstart:\n\tgoto L_main_1\n; note\nL_main_1\n\treturn\n"));
    EditorTabs tabs(prompt);
    CodeExplorer explorer;
    Preferences prefs;
    CodeInsightController controller(tabs, explorer, prefs, {});
    EditorInsight::Of(tabs.Open(path))->RefreshNow();
    QCOMPARE(explorer.TopNode(0)->childCount(), 1);
    QCOMPARE(explorer.TopNode(0)->child(0)->text(0), QStringLiteral("start"));
    QCOMPARE(explorer.TopNode(1)->childCount(), 1);
    QCOMPARE(explorer.TopNode(1)->child(0)->text(0), QStringLiteral("L_main_1"));
  }

  void TemplateKeyExpandsAtTheCaret() {
    Preferences prefs;
    // The key is fori. The body's | marks where the caret goes and is removed on expansion.
    prefs.Templates.push_back({"fori", "for loop", "for (i = 0; i < |; i++) {\n}"});
    CodeEditor editor;
    editor.show();
    editor.setText(QStringLiteral("void f(void) {\n    \n}\n"));
    auto* insight = new EditorInsight(editor, prefs, {});
    editor.setCursorPosition(1, 4);
    // Typed in capitals, yet matched to the key fori.
    Type(editor, QStringLiteral("FORI"));
    // Ctrl+J expands the template named by the word before the caret.
    QTest::keyClick(editor.viewport(), Qt::Key_J, Qt::ControlModifier);
    // The key is replaced by the body, and the body's second line takes the four spaces of
    // indentation the key stood at.
    QCOMPARE(editor.text(), QStringLiteral("void f(void) {\n    for (i = 0; i < ; i++) {\n    }\n}\n"));
    int line = -1, index = -1;
    editor.getCursorPosition(&line, &index);
    QCOMPARE(line, 1);
    // Index 20 is the four spaces plus the 16 characters of "for (i = 0; i < " that stood before
    // the |.
    QCOMPARE(index, 20);
    QVERIFY(!insight->ExpandTemplate());  // the caret now follows no key word
  }

  void AutoCorrectAndCompletionAsTheUserTypes() {
    FakeLibrary library;
    Preferences prefs;
    // Pairs of wrong and right spellings.
    prefs.AutoCorrect = {{"viod", "void"}, {"retrun", "return"}};
    CodeEditor editor;
    editor.show();
    editor.setText(QString::fromLatin1(kPage));
    auto* insight = new EditorInsight(editor, prefs, library.Symbols());
    insight->RefreshNow();
    editor.setCursorPosition(6, 2);
    // Each word is replaced once a non-word character follows it: the blank after retrun and the
    // semicolon after viod.
    Type(editor, QStringLiteral("retrun viod;"));
    QCOMPARE(editor.text(6), QStringLiteral("  return void;\n"));

    // The same Preferences object is changed after EditorInsight was made. The insight is expected
    // to see the change, so viod now stays as typed.
    prefs.Flags &= ~static_cast<uint32_t>(ofAutoCorrect);
    Type(editor, QStringLiteral(" viod "));
    QCOMPARE(editor.text(6), QStringLiteral("  return void; viod \n"));

    // The page's symbols, the library's routines and the device's registers are offered.
    Type(editor, QStringLiteral("lcd"));
    // Ctrl+Space opens the completion list for the word before the caret. lcd_out comes from
    // FakeLibrary's functions, and Return takes the selected entry.
    QTest::keyClick(editor.viewport(), Qt::Key_Space, Qt::ControlModifier);
    QVERIFY(editor.SendScintilla(QsciScintillaBase::SCI_AUTOCACTIVE) != 0);
    QTest::keyClick(editor.viewport(), Qt::Key_Return);
    QVERIFY(editor.text(6).endsWith(QStringLiteral("lcd_out\n")));
    Type(editor, QStringLiteral(" PORT"));
    // ShowCompletion opens the same list without the key; PORTB comes from the library's
    // variables.
    insight->ShowCompletion();
    QTest::keyClick(editor.viewport(), Qt::Key_Return);
    QVERIFY(editor.text(6).endsWith(QStringLiteral("PORTB\n")));
  }
};

// Hands a new test object to the caller, who owns it.
QObject* MakeCodeInsightTest() { return new CodeInsightTest; }

#include "CodeInsightTest.moc"
