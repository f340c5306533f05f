// The search dialog: settings that survive between calls, a miss that leaves the caret, replace.
#include <QComboBox>
#include <QTest>

#include "ide/CodeEditor.h"
#include "ide/FindReplaceDialog.h"

using namespace dedavi::ide;

class FindReplaceTest : public QObject {
  Q_OBJECT

 private slots:
  void FindMissAndReplace() {
    CodeEditor editor;
    editor.setText("PORTB = 1;\nportb = 2;\nTRISB = 0;\n");
    FindReplaceDialog dialog;
    dialog.ShowFor(&editor, true);
    dialog.SearchBox()->setCurrentText("portb");
    editor.setCursorPosition(0, 0);
    QVERIFY(dialog.FindNext());
    int line = 0;
    int index = 0;
    editor.getCursorPosition(&line, &index);
    QCOMPARE(line, 0);  // not case sensitive by default
    QVERIFY(dialog.FindNext());
    editor.getCursorPosition(&line, &index);
    QCOMPARE(line, 1);

    dialog.SearchBox()->setCurrentText("LATB");
    QVERIFY(!dialog.FindNext());
    int afterLine = 0;
    int afterIndex = 0;
    editor.getCursorPosition(&afterLine, &afterIndex);
    QCOMPARE(afterLine, line);

    dialog.SearchBox()->setCurrentText("portb");
    dialog.ReplaceBox()->setCurrentText("LATB");
    QCOMPARE(dialog.ReplaceAll(), 2);
    QCOMPARE(editor.text(), QString("LATB = 1;\nLATB = 2;\nTRISB = 0;\n"));
    // The history keeps what was searched.
    QVERIFY(dialog.SearchBox()->findText("LATB") >= 0);
    dialog.hide();
    editor.setCursorPosition(2, 0);
    dialog.ShowFor(&editor, false);
    QCOMPARE(dialog.SearchBox()->currentText(), QString("portb"));
    // A selection on one line seeds the search text.
    editor.setSelection(2, 0, 2, 5);
    dialog.ShowFor(&editor, false);
    QCOMPARE(dialog.SearchBox()->currentText(), QString("TRISB"));
  }
};

QObject* MakeFindReplaceTest() { return new FindReplaceTest; }

#include "FindReplaceTest.moc"
