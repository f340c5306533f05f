// Begin/end word pairs under the caret, read back from the editor's indicator.
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

#include "IdeTestSupport.h"
#include "ide/CodeEditor.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/PreferencesDialog.h"
#include "ide/ToolController.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

using Ranges = QList<QPair<int, int>>;

// Fixture text: "|" is the caret, "<" and ">" enclose each range expected highlighted. Offsets
// are the editor's own (UTF-8 bytes).
struct TMarkedText {
  // Fixture text with every marker character removed.
  QString Text;
  // Byte offset where "|" stood, or -1 when the fixture has no caret marker.
  int Caret = -1;
  // Half-open byte ranges [start, end), in the order their ">" markers appear. A fixture with no
  // "<" expects no highlight at all.
  Ranges Expected;
};

// Each marker records the UTF-8 byte length of the text built so far. For example, "x; |<begin>"
// gives caret 3 and the range {3, 8}. A two-byte character before a marker moves that marker's
// offset by two.
TMarkedText Unmark(const QString& marked) {
  TMarkedText out;
  int start = -1;
  // Recomputed on every call, so each marker sees the length of exactly the characters appended
  // before it.
  auto offset = [&] { return static_cast<int>(out.Text.toUtf8().size()); };
  for (QChar c : marked) {
    if (c == '|') out.Caret = offset();
    else if (c == '<') start = offset();
    else if (c == '>') out.Expected.append({start, offset()});
    else out.Text += c;
  }
  return out;
}

// Splits the whole document into runs where the word-pair indicator's value stays constant. Runs
// with a nonzero value are kept, which gives sorted ranges that can be compared directly with
// TMarkedText::Expected.
Ranges HighlightedRanges(CodeEditor& editor) {
  Ranges ranges;
  const int size = static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_GETLENGTH));
  for (int pos = 0; pos < size;) {
    int end = static_cast<int>(editor.SendScintilla(QsciScintilla::SCI_INDICATOREND, CodeEditor::kWordPairIndicator, pos));
    // Forces the loop to finish if Scintilla reports no boundary past pos. Without this, pos could
    // stop advancing.
    if (end <= pos) end = size;
    if (editor.SendScintilla(QsciScintilla::SCI_INDICATORVALUEAT, CodeEditor::kWordPairIndicator, pos) != 0)
      ranges.append({pos, end});
    // The next run starts where this one ended, so no byte is skipped or counted twice.
    pos = end;
  }
  return ranges;
}

// Shows the window only the first time and waits until it is exposed. It then replaces the text,
// moves the caret and lets the update run.
void PlaceCaret(CodeEditor& editor, const TMarkedText& t) {
  // The highlight follows the view's updates, which a hidden editor does not make.
  if (!editor.isVisible()) {
    editor.window()->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor.window()));
  }
  editor.setText(t.Text);
  editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, t.Caret);
  // Delivers the queued view updates, so the indicator is set before HighlightedRanges reads it.
  QCoreApplication::processEvents();
}

}  // namespace

class DelimiterMatchTest : public QObject {
  Q_OBJECT

 private slots:
  void HighlightsThePartnerOfTheWordUnderTheCaret_data() {
    QTest::addColumn<QString>("marked");
    // The caret at byte 3 touches the start of "begin", which counts as being on the word.
    QTest::newRow("caret before begin") << "x; |<begin> a; <end> y;";
    QTest::newRow("caret inside begin") << "<be|gin> a; <end>";
    QTest::newRow("caret after end") << "<begin> a; <end>|";
    QTest::newRow("case opens") << "<case> x of 1: y; <end|>";
    QTest::newRow("asm opens") << "<|asm>\n  nop\n<end>";
    QTest::newRow("any letter case") << "<BEGIN> x <End|>";
    QTest::newRow("lines apart") << "<|begin>\r\n a;\r\n\r\n <end>\r\n";
    QTest::newRow("nested: outer open") << "<|begin> begin x end; asm y end <end>";
    QTest::newRow("nested: outer close") << "<begin> begin x end; asm y end <|end>";
    QTest::newRow("nested: inner open") << "begin <beg|in> case 1 end <end> end";
    QTest::newRow("nested: inner close") << "begin begin <case> 1 <|end> end end";
    QTest::newRow("block comment skipped") << "<|begin> /* end */ <end>";
    QTest::newRow("line comment skipped") << "<|begin> // end\n <end>";
    QTest::newRow("comment with an opener skipped") << "<begin> // begin\n <end|>";
    QTest::newRow("string skipped") << "<|begin> s = \"end\"; <end>";
    QTest::newRow("escaped quote stays in the string") << "<|begin> s = \"\\\" end\"; <end>";
    QTest::newRow("character constant skipped") << "<|begin> c = 'end'; <end>";
    QTest::newRow("unclosed string ends with its line") << "<|begin> s = \"end\n <end>";
    QTest::newRow("longer words are not pair words") << "<|begin> beginning ended _end end2 1end <end>";
    // Each accented letter is two bytes. "begin" therefore starts at byte 11, not at character 9,
    // which tests that offsets are bytes.
    QTest::newRow("text before in two-byte characters") << "/* \u00e9\u00e9 */ <|begin> \u00fc <end>";
    QTest::newRow("caret in a comment word") << "/* beg|in */ begin end";
    QTest::newRow("caret in a string word") << "s = \"e|nd\"; begin end";
    // Rows without "<" expect no highlight: unmatched words, words inside comments or strings, and
    // carets on other text.
    QTest::newRow("unmatched open") << "|begin begin end";
    QTest::newRow("unmatched close") << "begin end end|";
    QTest::newRow("close before any open") << "|end begin";
    QTest::newRow("caret on another word") << "begin fo|o end";
    QTest::newRow("caret on blanks") << "begin  |  end";
    QTest::newRow("caret on a brace") << "begin |{ } end";
  }
  void HighlightsThePartnerOfTheWordUnderTheCaret() {
    QFETCH(QString, marked);
    TMarkedText t = Unmark(marked);
    // A fresh editor for each row, so no highlight carries over from the previous one.
    CodeEditor editor;
    PlaceCaret(editor, t);
    QCOMPARE(HighlightedRanges(editor), t.Expected);
  }

  // Caret at 0 first pairs "begin" {0,5} with "end" {8,11}. Byte 7 only touches the end of "x", so
  // nothing is highlighted.
  void HighlightFollowsTheCaretAndTheText() {
    CodeEditor editor;
    PlaceCaret(editor, Unmark("|begin x end"));
    QCOMPARE(HighlightedRanges(editor), (Ranges{{0, 5}, {8, 11}}));
    editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, 7);
    QCoreApplication::processEvents();
    QVERIFY(HighlightedRanges(editor).isEmpty());
    // Typing an "end" after the caret pairs with the new word, not the old one.
    editor.SendScintilla(QsciScintilla::SCI_GOTOPOS, 0);
    // The text becomes "begin end begin x end" with the caret at 0. The first "end" at {6,9} now
    // closes the "begin" at 0.
    editor.insert(QStringLiteral("begin end "));
    QCoreApplication::processEvents();
    QCOMPARE(HighlightedRanges(editor), (Ranges{{0, 5}, {6, 9}}));
  }

  // Each box of the preferences switches its own kind of pair, in pages already open.
  void PreferencesSwitchEachKind_data() {
    QTest::addColumn<bool>("brackets");
    QTest::addColumn<bool>("words");
    QTest::newRow("both on") << true << true;
    QTest::newRow("brackets only") << true << false;
    QTest::newRow("words only") << false << true;
    QTest::newRow("both off") << false << false;
  }
  // Opens a real file in the main window and switches both boxes in a separate dialog. It then
  // checks that the editor already open picked up each setting.
  void PreferencesSwitchEachKind() {
    QFETCH(bool, brackets);
    QFETCH(bool, words);
    UserFolderScope user;
    QTemporaryDir work;
    const QString path = work.filePath("t.c");
    QVERIFY(WriteFileText(path.toStdString(), "begin x end\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QVERIFY(window.OpenFile(path));
    CodeEditor* editor = window.Editors()->Current();
    QVERIFY(editor);
    PreferencesDialog dialog(window.CurrentPreferences(), prompt);
    // This connection is how applied preferences reach the already open editor page.
    connect(&dialog, &PreferencesDialog::applied, window.Tools(), &ToolController::Apply);
    // Labels are matched by their exact text, including the "&" mnemonic marker.
    const std::pair<QString, bool> boxes[] = {{"Highlight b&rackets", brackets}, {"Highlight &begin..end pairs", words}};
    for (const auto& [text, on] : boxes) {
      QCheckBox* found = nullptr;
      for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        if (box->text() == text) found = box;
      QVERIFY2(found, qPrintable(text));
      found->setChecked(on);
    }
    QVERIFY(dialog.Apply());
    // Replaces the file's text in the page with the fixture, so the expected offsets are known.
    PlaceCaret(*editor, Unmark("|begin x end"));
    QCOMPARE(HighlightedRanges(*editor), words ? (Ranges{{0, 5}, {8, 11}}) : Ranges());
    // The brackets box maps to sloppy brace matching when on and to no brace matching when off.
    QCOMPARE(editor->braceMatching(), brackets ? QsciScintilla::SloppyBraceMatch : QsciScintilla::NoBraceMatch);
  }
};

// Returns a new heap object that the caller owns.
QObject* MakeDelimiterMatchTest() { return new DelimiterMatchTest; }

#include "DelimiterMatchTest.moc"
