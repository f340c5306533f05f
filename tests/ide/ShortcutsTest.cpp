// Keyboard shortcuts: the keys a Linux user expects, no key shared by two commands, the editor
// leaving the menus' keys to them, and "shortcuts.txt" telling the truth about both.
#include <QAction>
#include <QApplication>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <Qsci/qscicommand.h>
#include <Qsci/qscicommandset.h>

#include "IdeTestSupport.h"
#include "ide/CodeEditor.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/ReferencePanel.h"
#include "project/Paths.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// Removes every '&' so a menu caption's mnemonic marker does not stop it matching the plain
// caption in the shortcuts list: "&Save As..." becomes "Save As...".
QString Caption(const QAction* a) { return QString(a->text()).remove(u'&'); }

// Reports whether any of the editor's standard commands has the sequence's first key combination
// as its main or alternate key; only key[0] is compared, so later keys of a chord are ignored.
bool EditorBinds(CodeEditor& editor, const QKeySequence& key) {
  for (QsciCommand* c : editor.standardCommands()->commands())
    if (c->key() == key[0].toCombined() || c->alternateKey() == key[0].toCombined()) return true;
  return false;
}

}  // namespace

class ShortcutsTest : public QObject {
  Q_OBJECT

 private slots:
  // Each row pairs an action's object name with the PortableText form of the key it must carry.
  void KeysALinuxUserExpects_data() {
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("key");
    QTest::newRow("save") << "actSave" << "Ctrl+S";
    QTest::newRow("save as") << "actSaveAs" << "Ctrl+Shift+S";
    QTest::newRow("open") << "actOpen" << "Ctrl+O";
    QTest::newRow("new") << "actNewFile" << "Ctrl+N";
    QTest::newRow("close") << "actCloseFile" << "Ctrl+W";
    QTest::newRow("quit") << "actExit" << "Ctrl+Q";
    QTest::newRow("find") << "actFind" << "Ctrl+F";
    QTest::newRow("find next") << "actFindNext" << "F3";
    QTest::newRow("go to line") << "actGoToLine" << "Ctrl+G";
    QTest::newRow("redo") << "actRedo" << "Ctrl+Shift+Z";
    QTest::newRow("build") << "actBuild" << "Ctrl+F9";
    QTest::newRow("build all") << "actBuildAll" << "Shift+F9";
  }
  void KeysALinuxUserExpects() {
    QFETCH(QString, action);
    QFETCH(QString, key);
    UserFolderScope user;
    RecordingPrompt prompt;
    MainWindow window(prompt);
    // PortableText gives a locale-independent form such as "Ctrl+Shift+S", so the comparison does
    // not depend on native key names.
    QCOMPARE(window.Action(action)->shortcut().toString(QKeySequence::PortableText), key);
  }

  void NoKeySharedByTwoCommands() {
    UserFolderScope user;
    RecordingPrompt prompt;
    MainWindow window(prompt);
    QMap<QString, QString> owner;
    // Keys are compared in PortableText form; an action without a shortcut gives an empty string
    // and is skipped, and a duplicate fails naming both objects.
    for (QAction* a : window.findChildren<QAction*>()) {
      QString key = a->shortcut().toString(QKeySequence::PortableText);
      if (key.isEmpty()) continue;
      QVERIFY2(!owner.contains(key), qPrintable(key + " is taken by " + owner[key] + " and " + a->objectName()));
      owner[key] = a->objectName();
    }
    // Guards against passing on a window that exposed almost no commands, where finding no
    // duplicate would prove nothing.
    QVERIFY(owner.size() > 20);
  }

  // The component binds Ctrl+/ itself; without release the menu's Comment never ran.
  void MenuKeysReachTheirCommandsFromTheEditor() {
    UserFolderScope user;
    QTemporaryDir work;
    QString file = work.filePath("k.c");
    QVERIFY(WriteFileText(file.toStdString(), "int a;\nint b;\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    window.show();
    // The window must be active and the editor focused so the simulated Ctrl+/ travels the same
    // shortcut path as a real keypress.
    QApplication::setActiveWindow(&window);
    QVERIFY(QTest::qWaitForWindowActive(&window));
    CodeEditor* editor = window.Editors()->Open(file);
    editor->setFocus();
    // Row 1 is zero-based, so "int b;" is the line that Ctrl+/ comments and Ctrl+Shift+/
    // uncomments.
    editor->setCursorPosition(1, 0);
    QTest::keyClick(editor, Qt::Key_Slash, Qt::ControlModifier);
    // text(1) includes the line's newline, hence the trailing "\n" in both expected strings.
    QCOMPARE(editor->text(1), QString("//int b;\n"));
    QTest::keyClick(editor, Qt::Key_Slash, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor->text(1), QString("int b;\n"));
    // Every key the window reports through CommandKeys must be absent from the editor's command
    // set, or the editor would take it before the menu.
    for (const QKeySequence& key : window.CommandKeys()) QVERIFY2(!EditorBinds(*editor, key), qPrintable(key.toString()));
  }

  void ShortcutsFileTellsTheTruth() {
    UserFolderScope user;
    QTemporaryDir work;
    QString file = work.filePath("s.c");
    QVERIFY(WriteFileText(file.toStdString(), "int a;\n"));
    RecordingPrompt prompt;
    MainWindow window(prompt);
    CodeEditor* editor = window.Editors()->Open(file);
    QTreeWidget* tree = window.Reference()->Shortcuts();
    QVERIFY(tree->topLevelItemCount() >= 4);
    int checked = 0;
    for (int g = 0; g < tree->topLevelItemCount(); ++g) {
      QTreeWidgetItem* group = tree->topLevelItem(g);
      for (int i = 0; i < group->childCount(); ++i) {
        QString line = group->child(i)->text(0);
        // lastIndexOf splits at the final ": ", so "Go to line: Ctrl+G" gives caption "Go to line"
        // and key text "Ctrl+G".
        qsizetype colon = line.lastIndexOf(QStringLiteral(": "));
        // colon > 0 rejects both a line with no separator (-1) and one with an empty caption (0).
        QVERIFY2(colon > 0, qPrintable(line));
        QString caption = line.left(colon);
        QKeySequence key(line.mid(colon + 2), QKeySequence::PortableText);
        QVERIFY2(!key.isEmpty(), qPrintable(line));
        // Entries in the "Editor" group must be bindings of the editor component; entries in every
        // other group must name a window action with exactly that key.
        if (group->text(0) == "Editor") {
          QVERIFY2(EditorBinds(*editor, key), qPrintable(line));
        } else {
          QAction* match = nullptr;
          for (QAction* a : window.findChildren<QAction*>())
            if (a->objectName().startsWith("act") && Caption(a) == caption) match = a;
          QVERIFY2(match, qPrintable("no command " + caption));
          QVERIFY2(match->shortcut() == key, qPrintable(line + " but the command has " + match->shortcut().toString()));
        }
        ++checked;
      }
    }
    // And every command with a key is listed.
    for (QAction* a : window.findChildren<QAction*>()) {
      // Commands whose names start with "actTool" need not appear in the list.
      if (a->shortcut().isEmpty() || a->objectName().startsWith("actTool")) continue;
      QString line = Caption(a) + ": " + a->shortcut().toString(QKeySequence::PortableText);
      // MatchRecursive searches the group children; the text must match exactly, key included in
      // PortableText form.
      QVERIFY2(!tree->findItems(line, Qt::MatchExactly | Qt::MatchRecursive).isEmpty(), qPrintable(line + " is not listed"));
    }
  }

  void IndentedTextTree() {
    QTreeWidget tree;
    // Depth comes from leading tabs or spaces: "\r\n" endings and the blank line are accepted, A
    // gets two children, and B1, indented with four spaces, lands under B.
    FillTextTree(tree, "A\r\n\tA1\n\t\tA1a\n\n\tA2\nB\n    B1\n");
    QCOMPARE(tree.topLevelItemCount(), 2);
    QTreeWidgetItem* a = tree.topLevelItem(0);
    QCOMPARE(a->childCount(), 2);
    QCOMPARE(a->child(0)->child(0)->text(0), QString("A1a"));
    QCOMPARE(a->child(1)->text(0), QString("A2"));
    QCOMPARE(tree.topLevelItem(1)->child(0)->text(0), QString("B1"));
    // A missing file is an empty tree, not a failure.
    UserFolderScope user;
    // The old value is kept so it can be put back as soon as the panel exists; the empty-tree
    // check after restoring relies on the panel having read its file during construction.
    QByteArray home = qgetenv("DEDAVI_HOME");
    qputenv("DEDAVI_HOME", user.Path().toLocal8Bit() + "/nowhere/");
    ReferencePanel panel;
    // An empty saved value is treated as unset, so the variable is removed rather than set to an
    // empty string.
    if (home.isEmpty()) {
      qunsetenv("DEDAVI_HOME");
    } else {
      qputenv("DEDAVI_HOME", home);
    }
    QCOMPARE(panel.Shortcuts()->topLevelItemCount(), 0);
  }
};

// Returns a new instance on each call.
QObject* MakeShortcutsTest() { return new ShortcutsTest; }

#include "ShortcutsTest.moc"
