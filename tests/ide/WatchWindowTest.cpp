// The watch window against a debugger of our own making: the "Edit Value" dialog in every
// representation and its errors, sorting by the header, the hints over structured watches, the
// buttons' enabling and the registers no watch may read.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTreeWidget>

#include <set>

#include "compiler/IntermObj.h"
#include "debug/AbstractDebugger.h"
#include "ide/EditWatchDialog.h"
#include "ide/WatchText.h"
#include "ide/WatchWindow.h"
#include "IdeTestSupport.h"

using namespace dedavi;
using namespace dedavi::ide;
using namespace dedavi::ide::test;

namespace {

// Memory and variables only; it never runs. Remembers which addresses were read.
class FakeDebugger : public TAbstractDebuger {
 public:
  // Every execution entry point does nothing and returns 0, so the watch window faces a debugger
  // that never moves.
  int ExecuteInstruction() override { return 0; }
  void JumpToInterrupt(int) override {}
  int Start() override { return 0; }
  int StepOver() override { return 0; }
  int StepInto() override { return 0; }
  int StepOut() override { return 0; }
  int RunPause() override { return 0; }
  int RunToCursor(const std::string&, int) override { return 0; }
  // Records each address before deferring to the base class, letting a test prove an address was
  // never read.
  int GetRam(uint32_t address) override {
    Read.insert(address);
    return TAbstractDebuger::GetRam(address);
  }
  std::set<uint32_t> Read;

  // The watch's Key is "_" plus its name, and Address equals RawAddress; the watch is filed in
  // Variables under that key, so a second Add of the same name replaces the first, and the
  // returned reference stays valid while the map holds it.
  TWatchClass& Add(const std::string& name, int32_t address, int32_t size, int32_t kind = tcUChar,
                   const TIntermObj* type = nullptr) {
    auto w = std::make_unique<TWatchClass>();
    w->Name = name;
    w->Key = "_" + name;
    w->Address = w->RawAddress = address;
    w->Size = size;
    w->Kind = kind;
    w->TypeInfo = type;
    TWatchClass& ref = *w;
    Variables[w->Key] = std::move(w);
    return ref;
  }
  // Writes consecutive bytes from address upward straight into Ram, not through GetRam, so they
  // are not recorded as reads.
  void Poke(uint32_t address, std::initializer_list<int> bytes) {
    for (int b : bytes) Ram[address++] = static_cast<uint16_t>(b);
  }
};

// Creates a type object in owner with the given code and byte size.
TIntermObj* Scalar(TIntermObjOwner& owner, const std::string& name, int32_t code, int32_t size) {
  TIntermObj* o = owner.Create();
  o->Ident = name;
  o->TypeCode = code;
  o->Size = size;
  return o;
}

// A one-dimensional array type whose size is element size times count: a 1-byte element and count
// 6 give 6.
TIntermObj* Array(TIntermObjOwner& owner, const std::string& name, TIntermObj* element, int32_t count) {
  TIntermObj* o = owner.Create();
  o->Ident = name;
  o->TypeCode = tcArray;
  o->TypeLink = element;
  o->Dims = {count};
  o->Size = element->Size * count;
  return o;
}

// A watch window bound to a fake debugger, shown so that focus and clicks behave.
struct Bench {
  RecordingPrompt Prompt;
  FakeDebugger Debugger;
  TIntermObjOwner Types;
  // Declared last, so it is built after Prompt, which it receives, and destroyed before the
  // debugger it is bound to.
  WatchWindow Window{Prompt};

  void Bind() {
    Window.resize(520, 360);
    Window.show();
    // Shown before Bind, so the tree exists on screen when the watches arrive.
    Window.Bind(&Debugger);
  }
  QAction* Action(const char* name) const { return Window.findChild<QAction*>(QString::fromLatin1(name)); }
  // Clears other selections so exactly this watch is both selected and current; the name must
  // belong to a watch already in the tree.
  QTreeWidgetItem* Select(const char* name) {
    QTreeWidgetItem* item = Window.FindWatch(QString::fromLatin1(name));
    Window.Tree()->clearSelection();
    Window.Tree()->setCurrentItem(item);
    item->setSelected(true);
    return item;
  }
  // Goes through the Properties action as a user would; OpenEditor returns the open dialog, or
  // null when none is open.
  EditWatchDialog* OpenDialog(const char* name) {
    Select(name);
    Action("actWatchProperties")->trigger();
    return Window.OpenEditor();
  }
  // Clicks OK through the button box so the dialog's own accept path runs.
  static void ClickOk(EditWatchDialog& dialog) {
    dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
  }
  QStringList TopNames() const {
    QStringList names;
    for (int i = 0; i < Window.Tree()->topLevelItemCount(); ++i) names << Window.Tree()->topLevelItem(i)->text(0);
    return names;
  }
};

}  // namespace

class WatchWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void DialogTexts_data() {
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("representation");
    QTest::addColumn<QString>("text");
    QTest::newRow("dec") << 1234u << 2 << int(wrDecimal) << "1234";
    // Four bytes with bit 31 set read as signed: 0xFFFFFFFE is "-2", while two bytes 0xFFFE stay
    // "65534".
    QTest::newRow("dec 4 bytes bit 31") << 0xFFFFFFFEu << 4 << int(wrDecimal) << "-2";
    QTest::newRow("dec 2 bytes bit 15") << 0xFFFEu << 2 << int(wrDecimal) << "65534";
    // Hex shows at least eight digits in blocks of four: 0x1234 becomes "0000 1234".
    QTest::newRow("hex") << 0x1234u << 2 << int(wrHex) << "0000 1234";
    QTest::newRow("hex 4 bytes") << 0xDEADBEEFu << 4 << int(wrHex) << "DEAD BEEF";
    // Binary always shows 32 digits in blocks of four, whatever the size.
    QTest::newRow("bin") << 5u << 1 << int(wrBinary) << "0000 0000 0000 0000 0000 0000 0000 0101 ";
    QTest::newRow("bin zero") << 0u << 1 << int(wrBinary) << "0000 0000 0000 0000 0000 0000 0000 0000";
    // These are the same bits that "1.5" parses to in DialogInput.
    QTest::newRow("float") << 0x7F400000u << 4 << int(wrFloat) << "1.5000000e+00";
    // Char shows only the low byte: 0x4241 gives 'A' from 0x41.
    QTest::newRow("char") << 0x4241u << 2 << int(wrChar) << "A";
  }
  void DialogTexts() {
    QFETCH(uint, value);
    QFETCH(int, size);
    QFETCH(int, representation);
    QFETCH(QString, text);
    QCOMPARE(QString::fromStdString(EditDialogText(value, size, representation)), text);
  }

  void DialogInput_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("representation");
    QTest::addColumn<bool>("isSigned");
    QTest::addColumn<qulonglong>("value");
    QTest::addColumn<QString>("error");
    // Spaces are ignored: "1 234" reads as 1234.
    QTest::newRow("dec") << "1 234" << int(wrDecimal) << false << 1234ull << "";
    // A signed negative comes back as its 64-bit two's complement.
    QTest::newRow("dec negative") << "-2" << int(wrDecimal) << true << qulonglong(-2) << "";
    // Past 32 bits, signed decimal is rejected while unsigned returns 4294967296 unchanged.
    QTest::newRow("dec beyond 32 bits signed") << "4294967296" << int(wrDecimal) << true << 0ull
                                               << "4294967296 is not a valid decimal number.";
    QTest::newRow("dec beyond 32 bits unsigned") << "4294967296" << int(wrDecimal) << false << 4294967296ull << "";
    QTest::newRow("dec words") << "ten" << int(wrDecimal) << false << 0ull << "ten is not a valid decimal number.";
    // Hex accepts a "$" prefix, "0X", or none, with spaces inside.
    QTest::newRow("hex dollar") << "$1F" << int(wrHex) << false << 0x1Full << "";
    QTest::newRow("hex 0X") << "0XBE EF" << int(wrHex) << false << 0xBEEFull << "";
    QTest::newRow("hex bare") << "ff" << int(wrHex) << false << 0xFFull << "";
    QTest::newRow("hex bad") << "0xG1" << int(wrHex) << false << 0ull << "0xG1 is not a valid hexadecimal number.";
    QTest::newRow("bin") << "0000 0101" << int(wrBinary) << false << 5ull << "";
    QTest::newRow("bin bad") << "0102" << int(wrBinary) << false << 0ull << "0102 is not a valid binary number.";
    QTest::newRow("float") << "1.5" << int(wrFloat) << true << 0x7F400000ull << "";
    // Only a point is accepted as the decimal separator.
    QTest::newRow("float comma") << "1,5" << int(wrFloat) << true << 0ull << "1,5 is not a valid floating point number.";
    QTest::newRow("char") << "A" << int(wrChar) << false << 65ull << "";
    // Empty char input gives 0 with no error.
    QTest::newRow("char empty") << "" << int(wrChar) << false << 0ull << "";
    // Special float words are accepted in every representation, with the values these rows fix.
    QTest::newRow("nan") << "NaN" << int(wrFloat) << true << 0ull << "";
    QTest::newRow("inf") << "inf" << int(wrHex) << false << 2147483647ull << "";
    QTest::newRow("-inf") << "-INF" << int(wrDecimal) << false << qulonglong(-1) << "";
  }
  void DialogInput() {
    QFETCH(QString, input);
    QFETCH(int, representation);
    QFETCH(bool, isSigned);
    QFETCH(qulonglong, value);
    QFETCH(QString, error);
    // The result holds either the value or an error text; each row checks which one and then its
    // contents.
    const TParsedValue parsed = ParseEditDialogInput(input.toStdString(), representation, isSigned);
    if (error.isEmpty()) {
      QVERIFY(std::holds_alternative<uint64_t>(parsed));
      QCOMPARE(qulonglong(std::get<uint64_t>(parsed)), value);
    } else {
      QVERIFY(std::holds_alternative<std::string>(parsed));
      QCOMPARE(QString::fromStdString(std::get<std::string>(parsed)), error);
    }
  }

  // The dialog as a user works it: open through "Properties", pick a representation, type, OK.
  void EditValueDialog() {
    Bench b;
    b.Debugger.Add("count", 0x20, 2, tcUInt);
    b.Debugger.Add("ratio", 0x30, 4, tcFloat);
    b.Debugger.Add("letter", 0x40, 2, tcUInt);
    // Little-endian: 0x34 then 0x12 make 0x1234, shown first in decimal as 4660.
    b.Debugger.Poke(0x20, {0x34, 0x12});
    b.Debugger.Poke(0x40, {0x11, 0x22});
    b.Bind();
    b.Window.AddAll();

    EditWatchDialog* dialog = b.OpenDialog("count");
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Edit Value: count"));
    QCOMPARE(dialog->ValueField()->text(), QStringLiteral("4660"));
    dialog->findChild<QRadioButton*>("rbHex")->click();
    QCOMPARE(dialog->ValueField()->text(), QStringLiteral("0000 1234"));
    dialog->findChild<QRadioButton*>("rbBin")->click();
    QCOMPARE(dialog->ValueField()->text(), QStringLiteral("0000 0000 0000 0000 0001 0010 0011 0100 "));

    // An unreadable text: the box, the dialog stays, memory keeps its bytes.
    dialog->findChild<QRadioButton*>("rbHex")->click();
    dialog->ValueField()->clear();
    // Typed as a user would; OK with invalid text shows the message, keeps the dialog open and
    // writes nothing.
    QTest::keyClicks(dialog->ValueField(), "xyz");
    Bench::ClickOk(*dialog);
    QVERIFY(b.Prompt.Saw("xyz is not a valid hexadecimal number."));
    QVERIFY(dialog->isVisible());
    QCOMPARE(b.Debugger.Ram[0x20], 0x34);

    dialog->ValueField()->clear();
    QTest::keyClicks(dialog->ValueField(), "$BEEF");
    Bench::ClickOk(*dialog);
    // The dialog may be deleted later, so QTRY waits until OpenEditor returns null.
    QTRY_VERIFY(!b.Window.OpenEditor());  // closed and gone
    // "$BEEF" is stored low byte first, and the tree now shows the watch in hex, the dialog's
    // chosen representation.
    QCOMPARE(b.Debugger.Ram[0x20], 0xEF);
    QCOMPARE(b.Debugger.Ram[0x21], 0xBE);
    QCOMPARE(b.Window.FindWatch("count")->text(1), QStringLiteral("0xBE EF"));

    // Float ticks Signed; the value goes in the device's format.
    dialog = b.OpenDialog("ratio");
    // Choosing the float representation ticks Signed.
    QVERIFY(!dialog->SignedBox()->isChecked());
    dialog->findChild<QRadioButton*>("rbFloat")->click();
    QVERIFY(dialog->SignedBox()->isChecked());
    dialog->ValueField()->setText("-1.5");
    Bench::ClickOk(*dialog);
    // -1.5 is stored as 00 00 C0 7F from the low address; 1.5's bits differ only in the third
    // byte, 0x40 instead of 0xC0.
    QCOMPARE(b.Debugger.Ram[0x30], 0x00);
    QCOMPARE(b.Debugger.Ram[0x31], 0x00);
    QCOMPARE(b.Debugger.Ram[0x32], 0xC0);
    QCOMPARE(b.Debugger.Ram[0x33], 0x7F);
    // The tree uses its own float format, with a three-digit exponent.
    QCOMPARE(b.Window.FindWatch("ratio")->text(1), QStringLiteral("-1.5000000E+000"));

    // A character reaches the low byte and clears the one above it.
    dialog = b.OpenDialog("letter");
    dialog->findChild<QRadioButton*>("rbChar")->click();
    // The low byte 0x11 is shown as one character.
    QCOMPARE(dialog->ValueField()->text(), QString(QChar(0x11)));
    dialog->ValueField()->setText("Z");
    Bench::ClickOk(*dialog);
    QCOMPARE(b.Debugger.Ram[0x40], 'Z');
    QCOMPARE(b.Debugger.Ram[0x41], 0);

    // Cancel writes nothing; a double click opens the dialog as well.
    QTreeWidgetItem* count = b.Select("count");
    const QRect cell = b.Window.Tree()->visualItemRect(count);
    // A double click at the row's centre opens the same dialog.
    QTest::mouseDClick(b.Window.Tree()->viewport(), Qt::LeftButton, {}, cell.center());
    dialog = b.Window.OpenEditor();
    QVERIFY(dialog);
    dialog->ValueField()->setText("0");
    dialog->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Cancel)->click();
    // Still 0xEF from the earlier "$BEEF" write.
    QCOMPARE(b.Debugger.Ram[0x20], 0xEF);
  }

  // A structure's dialog only changes how it and everything below it is shown.
  void EditValueDialogOnAStructure() {
    Bench b;
    TIntermObj* point = b.Types.Create();
    point->TypeCode = tcStruct;
    point->Members = {Scalar(b.Types, "x", tcUChar, 1), Scalar(b.Types, "y", tcUInt, 2)};
    // Size 3: one byte for x plus two for y.
    point->Size = 3;
    b.Debugger.Add("where", 0x50, 3, tcStruct, point);
    // x = 7 and y = 0x1234, low byte first.
    b.Debugger.Poke(0x50, {7, 0x34, 0x12});
    b.Bind();
    b.Window.AddAll();
    EditWatchDialog* dialog = b.OpenDialog("where");
    // A structure has no single value, so the field is read-only and OK only changes the
    // representation.
    QCOMPARE(dialog->ValueField()->text(), QStringLiteral("{...}"));
    QVERIFY(dialog->ValueField()->isReadOnly());
    dialog->findChild<QRadioButton*>("rbHex")->click();
    Bench::ClickOk(*dialog);
    QTreeWidgetItem* where = b.Window.FindWatch("where");
    QCOMPARE(where->child(0)->text(1), QStringLiteral("0x07"));
    // Members now show in hex, high byte first for y; the bytes themselves are untouched.
    QCOMPARE(where->child(1)->text(1), QStringLiteral("0x12 34"));
    QCOMPARE(b.Debugger.Ram[0x50], 7);
  }

  // Name and Address sort, Value does not; the arrow cycles and moves between columns.
  void SortByHeader() {
    Bench b;
    b.Debugger.Add("beta", 0x120, 1);
    b.Debugger.Add("Alpha", 0x30, 1);
    b.Debugger.Add("gamma", 0x9, 1);
    // Address -1 with a live range of 100 to 200 makes the watch inaccessible.
    TWatchClass& local = b.Debugger.Add("delta", -1, 1);  // out of its live range: "Inaccessible"
    local.LiveFrom = 100;
    local.LiveTo = 200;
    b.Bind();
    // Added in this order, which the Value column keeps because it does not sort.
    for (const char* key : {"_beta", "_Alpha", "_gamma", "_delta"}) QVERIFY(b.Window.AddWatch(key));
    QHeaderView* header = b.Window.Tree()->header();
    // Clicks 10 pixels into the section, halfway down the header.
    auto click = [&](int column) {
      QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                        QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };

    click(1);
    QCOMPARE(b.TopNames(), QStringList({"beta", "Alpha", "gamma", "delta"}));
    QCOMPARE(b.Window.SortState(1), 0);
    click(0);
    // Name sorting ignores case: "Alpha" comes before "beta".
    QCOMPARE(b.TopNames(), QStringList({"Alpha", "beta", "delta", "gamma"}));
    QCOMPARE(b.Window.SortState(0), 1);
    click(0);
    QCOMPARE(b.TopNames(), QStringList({"gamma", "delta", "beta", "Alpha"}));
    QCOMPARE(b.Window.SortState(0), 2);
    // A third click returns to ascending (1), not to unsorted.
    click(0);
    QCOMPARE(b.Window.SortState(0), 1);
    click(2);
    // Ascending by address with the inaccessible watch last; moving to this column resets the Name
    // column to 0.
    QCOMPARE(b.TopNames(), QStringList({"gamma", "Alpha", "beta", "delta"}));  // 9 < 0x30 < 0x120 < none
    QCOMPARE(b.Window.SortState(2), 1);
    QCOMPARE(b.Window.SortState(0), 0);
  }

  void HintLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("lines");
    QTest::newRow("short") << "{ 1, 2 }" << "{ 1, 2 }";
    // Fifty characters: "{ ", 46 ones and ", ".
    const QString fifty = QString("{ ") + QString(46, QChar('1')) + ", ";
    // The break comes after the first comma past 50 characters.
    QTest::newRow("cut after the comma") << fifty + "22, 3 }" << fifty + "22,\n 3 }";
    // When a closing brace comes before that comma, the break goes after the brace instead.
    QTest::newRow("cut at the nearer brace") << fifty + "{ 22 }, 3 }" << fifty + "{ 22 }\n, 3 }";
    // With no comma at all the text is cut at 50 characters.
    QTest::newRow("no comma left: 50 characters") << QString(60, QChar('x')) + "}"
                                                  << QString(50, QChar('x')) + "\n" + QString(10, QChar('x')) + "}";
  }
  void HintLines() {
    QFETCH(QString, text);
    QFETCH(QString, lines);
    QCOMPARE(QString::fromStdString(WatchHintLines(text.toStdString())), lines);
  }

  // The hint over a structured value: its parts' values, nested; a character array as a string.
  void HintsOverStructuredWatches() {
    Bench b;
    // pair holds two 1-byte elements; rec is id plus pair, three bytes.
    TIntermObj* pair = Array(b.Types, "pair", Scalar(b.Types, "", tcUChar, 1), 2);
    TIntermObj* rec = b.Types.Create();
    rec->TypeCode = tcStruct;
    rec->Members = {Scalar(b.Types, "id", tcUChar, 1), pair};
    rec->Size = 3;
    b.Debugger.Add("rec", 0x60, 3, tcStruct, rec);
    // Bytes 1, 2, 3 give id 1 and pair { 2, 3 }.
    b.Debugger.Poke(0x60, {1, 2, 3});
    TIntermObj* text = Array(b.Types, "", Scalar(b.Types, "", tcUChar, 1), 6);
    b.Debugger.Add("name", 0x70, 6, tcArray, text);
    // The NUL at index 3 ends the string, so 'x' and 'y' are not shown.
    b.Debugger.Poke(0x70, {'P', 'I', 'C', 0, 'x', 'y'});
    b.Bind();
    QVERIFY(b.Window.AddWatch("_rec"));
    QVERIFY(b.Window.AddWatch("_name", wrChar));
    QCOMPARE(b.Window.FindWatch("rec")->toolTip(1), QStringLiteral("{ 1, { 2, 3 } }"));
    QCOMPARE(b.Window.FindWatch("name")->toolTip(1), QStringLiteral("{'PIC'}"));
    // After pair[0] becomes 9, Refresh must rebuild the hint.
    b.Debugger.Poke(0x61, {9});
    b.Window.Refresh();
    QCOMPARE(b.Window.FindWatch("rec")->toolTip(1), QStringLiteral("{ 1, { 9, 3 } }"));
  }

  // Remove and Properties need a selection, Remove All a node, Add a variable; Delete in the
  // in-place editor edits the text instead of removing the watch.
  void ButtonsFollowTheTree() {
    Bench b;
    b.Debugger.Add("count", 0x20, 1);
    b.Debugger.Add("other", 0x21, 1);
    // Before binding there are no variables, so Add is disabled.
    QVERIFY(!b.Action("actAddWatch")->isEnabled());
    b.Bind();
    QVERIFY(b.Action("actAddWatch")->isEnabled());
    for (const char* name : {"actRemoveWatch", "actWatchProperties", "actRemoveAll"})
      QVERIFY2(!b.Action(name)->isEnabled(), name);
    // After the first Add, Remove All is enabled while Remove is not yet.
    b.Action("actAddWatch")->trigger();
    QVERIFY(b.Action("actRemoveAll")->isEnabled());
    QVERIFY(!b.Action("actRemoveWatch")->isEnabled());
    b.Action("actAddWatch")->trigger();  // once only: the node it has is selected
    QCOMPARE(b.Window.Tree()->topLevelItemCount(), 1);
    QVERIFY(b.Action("actRemoveWatch")->isEnabled());
    QTreeWidgetItem* item = b.Select(b.Window.Tree()->topLevelItem(0)->text(0).toLatin1().constData());
    QVERIFY(b.Action("actRemoveWatch")->isEnabled());
    QVERIFY(b.Action("actWatchProperties")->isEnabled());

    b.Window.activateWindow();
    // While the in-place editor has focus, Remove is disabled, and triggering it anyway removes
    // nothing.
    b.Window.Tree()->editItem(item, 1);
    QTRY_VERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QVERIFY(!b.Action("actRemoveWatch")->isEnabled());
    b.Action("actRemoveWatch")->trigger();
    QCOMPARE(b.Window.Tree()->topLevelItemCount(), 1);
    b.Window.Tree()->setFocus();
    // With focus back on the tree, Remove is enabled again.
    QTRY_VERIFY(b.Action("actRemoveWatch")->isEnabled());
    b.Action("actRemoveWatch")->trigger();
    QCOMPARE(b.Window.Tree()->topLevelItemCount(), 0);
    // An empty tree disables Remove All.
    QVERIFY(!b.Action("actRemoveAll")->isEnabled());
  }

  // The in-place editor: Up and Down move the caret, Return commits, its button opens the dialog.
  void InPlaceEditor() {
    Bench b;
    b.Debugger.Add("count", 0x20, 2, tcUInt);
    b.Bind();
    b.Window.AddAll();
    QTreeWidgetItem* count = b.Select("count");
    b.Window.activateWindow();
    b.Window.Tree()->editItem(count, 1);
    QLineEdit* edit = nullptr;
    // The editor appears asynchronously; poll until the focus widget is a line edit.
    QTRY_VERIFY((edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())));
    edit->setText("12");
    edit->setCursorPosition(2);
    // Up moves the caret one place left and Down one place right: 2, then 1, then 2.
    QTest::keyClick(edit, Qt::Key_Up);
    QCOMPARE(edit->cursorPosition(), 1);
    QTest::keyClick(edit, Qt::Key_Down);
    QCOMPARE(edit->cursorPosition(), 2);
    // Typing "3" at the end gives "123"; Return commits and 123 reaches the low byte.
    QTest::keyClicks(edit, "3");
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE(b.Debugger.Ram[0x20], 123);  // the view commits from its queue
    QCOMPARE(count->text(1), QStringLiteral("123"));

    b.Window.Tree()->editItem(count, 1);
    QTRY_VERIFY((edit = qobject_cast<QLineEdit*>(QApplication::focusWidget())));
    // The in-place editor's own action opens the dialog, which shows the committed value.
    edit->findChild<QAction*>("actEditValueDialog")->trigger();
    QTRY_VERIFY(b.Window.OpenEditor());
    QCOMPARE(b.Window.OpenEditor()->ValueField()->text(), QStringLiteral("123"));
  }

  // The search box adds a key it knows and nothing else; the variable box marks names that are
  // their own keys purple and a variable the last action changed red.
  void SearchAndVariableBoxes() {
    Bench b;
    b.Debugger.Add("count", 0x20, 1);
    TWatchClass& plain = b.Debugger.Add("PORTB", 0x06, 1);
    // PORTB's key is its own name, and it is refiled under "PORTB" so the map key matches.
    plain.Key = "PORTB";
    b.Debugger.Variables["PORTB"] = std::move(b.Debugger.Variables["_PORTB"]);
    b.Debugger.Variables.erase("_PORTB");
    b.Bind();
    auto* search = b.Window.findChild<QLineEdit*>("edSearch");
    QVERIFY(search);
    // "count" finds nothing because the key is "_count"; "_COUNT" then matches regardless of case.
    search->setText("count");
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(b.Window.Tree()->topLevelItemCount(), 0);
    search->setText("_COUNT");
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(b.TopNames(), QStringList({"count"}));

    QComboBox* box = b.Window.VariableBox();
    const int portb = box->findData("PORTB");
    const int count = box->findData("_count");
    // Each entry shows the address as four hex digits in brackets, then the name and the key in
    // parentheses.
    QCOMPARE(box->itemText(count), QStringLiteral("[0x0020]  count  (_count)"));
    QCOMPARE(box->itemData(portb, Qt::ForegroundRole).value<QColor>(), QColor(0x80, 0x00, 0x80));
    QVERIFY(!box->itemData(count, Qt::ForegroundRole).isValid());
    // Changing count's byte and refreshing turns its entry red.
    b.Debugger.SetRam(0x20, 9);
    b.Window.Refresh();
    QCOMPARE(box->itemData(count, Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
  }

  // The byte-addressed family's pointer aliases are never read: reading one would move FSR.
  void RestrictedRegisters() {
    Bench b;
    // Selects the family in which these aliases are restricted.
    b.Debugger.ByteAddressedCode = true;
    b.Debugger.Add("POSTINC0", 0xFEE, 1);
    b.Debugger.Add("PLUSW0", 0xFEB, 1);
    b.Debugger.Ram[0xFEB] = 0x42;
    b.Bind();
    b.Window.AddAll();
    // POSTINC0 shows "restricted memory" and is never read, while PLUSW0 reads normally: 0x42 is
    // 66.
    QCOMPARE(b.Window.FindWatch("POSTINC0")->text(1), QStringLiteral("restricted memory"));
    QCOMPARE(b.Window.FindWatch("PLUSW0")->text(1), QStringLiteral("66"));
    QVERIFY(!b.Debugger.Read.count(0xFEE));

    // The other family has ordinary memory there.
    Bench other;
    // Without ByteAddressedCode the same address reads like any other.
    other.Debugger.Add("plain", 0xFEE, 1);
    other.Debugger.Ram[0xFEE] = 3;
    other.Bind();
    other.Window.AddAll();
    QCOMPARE(other.Window.FindWatch("plain")->text(1), QStringLiteral("3"));
  }
};

// Returns a new instance on each call.
QObject* MakeWatchWindowTest() { return new WatchWindowTest; }

#include "WatchWindowTest.moc"
