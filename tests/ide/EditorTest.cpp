// The editor page: Windows-1252 text with its own line breaks, comment rules, gutter marks.
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "ide/CodeEditor.h"
#include "ide/CommentCommands.h"
#include "ide/TextCodec.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;

// Each private slot is one Qt Test case, and a slot named X_data adds the rows that slot X reads
// with QFETCH, so X runs once for each row.
class EditorTest : public QObject {
  Q_OBJECT

 private slots:
  // The rows cover CR LF, bare LF, a mix of both that ends without a break, and bytes above 0x7F,
  // including bytes that Windows-1252 leaves unassigned. A load followed by a save must reproduce
  // each of these files exactly.
  void SavesFileByteForByte_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("CR LF") << QByteArray("int a;\r\nint b;\r\n");
    QTest::newRow("LF") << QByteArray("int a;\nint b;\n");
    QTest::newRow("mixed, no final break") << QByteArray("a\r\nb\nc");
    QTest::newRow("upper half of the code page") << QByteArray("// \x80 \x9F \xA9 \xE9 \xFF\r\n");
    QTest::newRow("undefined slots") << QByteArray("\x81\x8D\x8F\x90\x9D");
  }
  // The file is saved under a second name, u.c, so the comparison reads bytes that Save actually
  // wrote rather than the untouched input. The editor must also not count as modified straight
  // after Load.
  void SavesFileByteForByte() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    QString path = dir.filePath("t.c");
    QVERIFY(WriteFileText(path.toStdString(), bytes.toStdString()));
    CodeEditor editor;
    QVERIFY(editor.Load(path));
    QVERIFY(!editor.isModified());
    QVERIFY(editor.Save(dir.filePath("u.c")));
    std::string back;
    QVERIFY(ReadFileText(dir.filePath("u.c").toStdString(), back));
    QCOMPARE(QByteArray::fromStdString(back), bytes);
  }

  void TypedLinesTakeTheFilesBreak() {
    QTemporaryDir dir;
    QString path = dir.filePath("t.c");
    QVERIFY(WriteFileText(path.toStdString(), "a\r\nb\r\n"));
    CodeEditor editor;
    QVERIFY(editor.Load(path));
    editor.setCursorPosition(0, 1);
    QTest::keyClick(editor.viewport(), Qt::Key_Return);
    QVERIFY(editor.isModified());
    QVERIFY(editor.Save());
    std::string back;
    QVERIFY(ReadFileText(path.toStdString(), back));
    QCOMPARE(QByteArray::fromStdString(back), QByteArray("a\r\n\r\nb\r\n"));
  }

  // Load must reject both a missing file and a folder, and Save must reject a path whose folders
  // don't exist. Each reports false instead of throwing, because a throw would end the whole test
  // run.
  void UnreadableFileFailsWithoutRaising() {
    QTemporaryDir dir;
    CodeEditor editor;
    QVERIFY(!editor.Load(dir.filePath("missing.c")));
    QVERIFY(!editor.Load(dir.path()));  // a folder
    QVERIFY(!editor.Save(dir.filePath("no/such/folder/x.c")));
  }

  void CommentRules_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("commented");
    QTest::newRow("three lines, single-line style") << "a\nb\nc\n" << 0 << "//a\n//b\n//c";
    QTest::newRow("CR LF kept") << "a\r\nb" << 0 << "//a\r\n//b";
    QTest::newRow("block style") << "x = 1;\ny = 2;" << 1 << "/*x = 1;\ny = 2;*/";
  }
  void CommentRules() {
    QFETCH(QString, selection);
    QFETCH(int, style);
    QFETCH(QString, commented);
    QCOMPARE(CommentSelection(selection, static_cast<TCommentStyle>(style)), commented);
  }

  void UncommentRules_data() {
    QTest::addColumn<QString>("selection");
    QTest::addColumn<int>("style");
    QTest::addColumn<bool>("changes");
    QTest::addColumn<QString>("plain");
    QTest::newRow("single-line, indented") << "  //a\n//b  \nc" << 0 << true << "  a\nb  \nc";
    QTest::newRow("block with blanks around") << "  /* y */\n" << 1 << true << "   y \n";
    QTest::newRow("block after code") << "x /* y */" << 1 << false << "";
    QTest::newRow("block too short") << "/**/" << 1 << false << "";
    QTest::newRow("block not closed") << "/* y" << 1 << false << "";
  }
  void UncommentRules() {
    QFETCH(QString, selection);
    QFETCH(int, style);
    QFETCH(bool, changes);
    QFETCH(QString, plain);
    std::optional<QString> result = UncommentSelection(selection, static_cast<TCommentStyle>(style));
    QCOMPARE(result.has_value(), changes);
    if (changes) QCOMPARE(*result, plain);
  }

  void CaretLineCommentAndUncomment() {
    CodeEditor editor;
    editor.setText("int a;\n    // x = 1;\n");
    editor.setCursorPosition(0, 3);
    editor.Comment();
    QCOMPARE(editor.text(0), QString("//int a;\n"));
    QVERIFY(editor.isModified());
    // The indentation goes with the comment marker.
    editor.setCursorPosition(1, 0);
    editor.Uncomment();
    QCOMPARE(editor.text(1), QString(" x = 1;\n"));
  }

  void GutterMarks() {
    CodeEditor editor;
    editor.setText("a\n\nc\nd\n");
    editor.SetCodeLines({1, 3});
    editor.SetBreakpointLines({2, 3});
    auto has = [&](int line, CodeEditor::Marker m) { return (editor.markersAtLine(line - 1) & (1u << m)) != 0; };
    QVERIFY(has(1, CodeEditor::mkCodeDot));
    QVERIFY(has(2, CodeEditor::mkInvalidBreakpoint));
    QVERIFY(has(2, CodeEditor::mkInvalidBreakpointLine));
    QVERIFY(has(3, CodeEditor::mkBreakpoint));
    QVERIFY(has(3, CodeEditor::mkBreakpointLine));
    editor.SetExecutionLine(3);
    QVERIFY(has(3, CodeEditor::mkExecutionArrow));
    QVERIFY(!has(3, CodeEditor::mkBreakpoint));
    editor.SetExecutionLine(-1);
    QVERIFY(!has(3, CodeEditor::mkExecutionArrow));
    QVERIFY(!has(3, CodeEditor::mkExecutionLine));
    QVERIFY(has(3, CodeEditor::mkBreakpoint));
    editor.SetExecutionLine(99);  // beyond the text: ignored
    QCOMPARE(editor.ExecutionLine(), -1);
  }

  // The click lands in the middle of margin 1, one and a half line heights down, which is the
  // second text line. gutterClicked reports it as 2, so the signal carries a 1-based line.
  void GutterClickIsSignalled() {
    CodeEditor editor;
    editor.setText("a\nb\nc\n");
    editor.resize(400, 200);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QSignalSpy spy(&editor, &CodeEditor::gutterClicked);
    int lineHeight = editor.textHeight(0);
    int x = editor.marginWidth(0) + editor.marginWidth(1) / 2;
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, {}, QPoint(x, lineHeight + lineHeight / 2));
    QTRY_COMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 2);
  }
};

QObject* MakeEditorTest() { return new EditorTest; }

#include "EditorTest.moc"
