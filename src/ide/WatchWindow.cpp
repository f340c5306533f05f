/*
 * Shows chosen debugger variables as a tree of watches and keeps that tree in step with a bound
 * debugger. Bind fills the variable box and the search completer from the debugger's Variables
 * map. AddWatch turns a key into a top-level node, and AddNode with AddChildren expands aggregate
 * types into element and member watches that Parts owns. Refresh and RefreshItem write value,
 * address and change colour into every node while the Refreshing flag is held, so itemChanged does
 * not mistake the repaint for user input. CommitValue, the in-place editor and EditWatchDialog
 * write values back, a timer polls the debugger for the status line, and LoadWatchList and
 * SaveWatchList keep the top-level keys, representations and column widths in one INI section.
 */
#include "ide/WatchWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCompleter>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStringListModel>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "compiler/IntermObj.h"
#include "compiler/ObjectKinds.h"
#include "debug/AbstractDebugger.h"
#include "debug/Stopwatch.h"
#include "debug/WatchClass.h"
#include "ide/EditWatchDialog.h"
#include "ide/WatchText.h"
#include "project/IniFile.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {

namespace {
// Column indexes of the tree; the kName cell also carries the watch pointer under Qt::UserRole.
constexpr int kName = 0, kValue = 1, kAddress = 2;
// Section name used both for reading and writing the watch list file; it matches the dock's object
// name set in the constructor.
constexpr const char* kSection = "frmWatchValues";

// A null type counts as not aggregate, so callers may pass an element or member type that is
// absent.
bool IsAggregate(const TIntermObj* type) { return type && IsAggregateCode(type->TypeCode); }

// The in-place editor: a line whose Up and Down keys move the caret like Left and Right, with
// a button at its end that opens "Edit Value".
class ValueEdit : public QLineEdit {
 public:
  using QLineEdit::QLineEdit;

 protected:
  void keyPressEvent(QKeyEvent* event) override {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
      // The replacement event keeps the original modifiers, so Shift+Up extends the selection to
      // the left; the original event is not passed on.
      QKeyEvent moved(event->type(), event->key() == Qt::Key_Up ? Qt::Key_Left : Qt::Key_Right, event->modifiers());
      QLineEdit::keyPressEvent(&moved);
      return;
    }
    QLineEdit::keyPressEvent(event);
  }
};

// Only the value cell gets an editor.
class ValueDelegate : public QStyledItemDelegate {
 public:
  // The callback is stored and later posted from the editor's trailing action; here it is
  // WatchWindow::EditCurrent.
  ValueDelegate(std::function<void()> openDialog, QObject* parent)
      : QStyledItemDelegate(parent), OpenDialog(std::move(openDialog)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override {
    // Returning nullptr for the name and address columns keeps them read-only even on items
    // flagged editable.
    if (index.column() != kValue) return nullptr;
    auto* edit = new ValueEdit(parent);
    edit->setObjectName(QStringLiteral("WatchValueEditor"));
    edit->setFrame(false);
    // The action is parented to the editor widget, so each edit session gets its own action.
    QAction* more = edit->addAction(edit->style()->standardIcon(QStyle::SP_FileDialogDetailedView),
                                    QLineEdit::TrailingPosition);
    more->setObjectName(QStringLiteral("actEditValueDialog"));
    more->setToolTip(QStringLiteral("Edit Value"));
    // Queued: the dialog opens once the editor has committed and closed.
    connect(more, &QAction::triggered, this, [this] { QTimer::singleShot(0, this, OpenDialog); });
    return edit;
  }

 private:
  std::function<void()> OpenDialog;
};

// An address column's number; a text that is none sorts last.
qint64 AddressKey(const QString& text) {
  // A "0x" prefix in either case selects base 16 for the rest, otherwise decimal: "0x01A0" and
  // "416" both give 416, while an empty or non-numeric cell fails and returns the int maximum, so
  // such rows sort after any address below that value.
  bool ok = false;
  const qint64 v = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) ? text.mid(2).toLongLong(&ok, 16)
                                                                               : text.toLongLong(&ok);
  return ok ? v : std::numeric_limits<int>::max();
}

// Accepts TRUE, YES, Y or 1 in any case after trimming; any other text, including an empty one,
// reads as false.
bool ReadYes(const std::string& text) {
  const std::string t = UpperCase(Trim(text));
  return t == "TRUE" || t == "YES" || t == "Y" || t == "1";
}
}  // namespace

// Builds the widgets top to bottom: the variable box with its five action buttons, the two
// in-circuit check boxes, the key search line, the three-column tree and the status label, and
// then wires the signals.
WatchWindow::WatchWindow(IUserPrompt& prompt, QWidget* parent)
    : QDockWidget(QStringLiteral("Watch"), parent), Prompt(prompt) {
  setObjectName(QStringLiteral("frmWatchValues"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  auto* top = new QHBoxLayout;
  Variables = new QComboBox(body);
  Variables->setObjectName(QStringLiteral("cbVariables"));
  Variables->setMinimumContentsLength(16);
  Variables->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  top->addWidget(Variables, 1);
  // Each button is backed by a QAction added to the dock, so its shortcut works anywhere inside
  // the dock; the push button only forwards its click, and UpdateButtons enables the actions by
  // object name.
  auto button = [this, body, top](const char* name, const char* text, const QKeySequence& key) {
    auto* action = new QAction(QString::fromLatin1(text), this);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(key);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(action);
    auto* b = new QPushButton(QString::fromLatin1(text), body);
    connect(b, &QPushButton::clicked, action, &QAction::trigger);
    top->addWidget(b);
    return action;
  };
  QAction* add = button("actAddWatch", "Add", QKeySequence(Qt::Key_Insert));
  QAction* remove = button("actRemoveWatch", "Remove", QKeySequence(Qt::Key_Delete));
  QAction* addAll = button("actAddAll", "Add All", {});
  QAction* removeAll = button("actRemoveAll", "Remove All", {});
  QAction* properties = button("actWatchProperties", "Properties", {});
  layout->addLayout(top);
  auto* boxes = new QHBoxLayout;
  Freeze = new QCheckBox(QStringLiteral("Peripherals Freeze     "), body);
  Freeze->setObjectName(QStringLiteral("cbPeripheralFreez"));
  Advanced = new QAction(QStringLiteral("Advanced Breakpoints"), this);
  Advanced->setObjectName(QStringLiteral("actAdvancedBreakpoints"));
  Advanced->setCheckable(true);
  AdvancedBox = new QCheckBox(Advanced->text(), body);
  AdvancedBox->setObjectName(QStringLiteral("cbAdvancedBreakpoints"));
  // The box and the action mirror each other in both directions; setChecked with an unchanged
  // state emits no toggled, so the pair does not loop.
  connect(AdvancedBox, &QCheckBox::toggled, Advanced, &QAction::setChecked);
  connect(Advanced, &QAction::toggled, AdvancedBox, &QCheckBox::setChecked);
  // Only the action's toggled is forwarded, so a click on the box and a programmatic setChecked on
  // the action both reach advancedBreakpointsChanged once.
  connect(Advanced, &QAction::toggled, this, &WatchWindow::advancedBreakpointsChanged);
  connect(Freeze, &QCheckBox::toggled, this, &WatchWindow::peripheralFreezeChanged);
  boxes->addWidget(Freeze);
  boxes->addWidget(AdvancedBox);
  boxes->addStretch(1);
  layout->addLayout(boxes);
  // Both boxes stay hidden until a caller asks for them; this call also unchecks Advanced.
  ShowInCircuitBoxes(false, false);
  Search = new QLineEdit(body);
  Search->setObjectName(QStringLiteral("edSearch"));
  Search->setPlaceholderText(QStringLiteral("Variable key"));
  // The completer starts with an empty list; Bind replaces its model with the debugger's keys.
  Search->setCompleter(new QCompleter(QStringList(), Search));
  Search->completer()->setCaseSensitivity(Qt::CaseInsensitive);
  layout->addWidget(Search);

  Watches = new QTreeWidget(body);
  Watches->setObjectName(QStringLiteral("WatchTree"));
  Watches->setColumnCount(3);
  Watches->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Address")});
  Watches->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // In place: a click on the selected value or F2; a double click opens "Edit Value".
  Watches->setItemDelegate(new ValueDelegate([this] { EditCurrent(); }, Watches));
  // SelectedClicked needs the item to be selected already, so the first click on a row only
  // selects it.
  Watches->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::EditKeyPressed);
  // Sorting is done by hand in Sort rather than by the tree itself, so the indicator stays hidden
  // until HeaderClicked shows it.
  Watches->header()->setSectionsClickable(true);
  Watches->header()->setSortIndicatorShown(false);
  Watches->setContextMenuPolicy(Qt::CustomContextMenu);
  Watches->header()->resizeSection(kName, 140);
  Watches->header()->resizeSection(kValue, 160);
  layout->addWidget(Watches, 1);
  Status = new QLabel(body);
  Status->setObjectName(QStringLiteral("WatchStatus"));
  // Auto-fill lets SetBusy colour the label through its Window palette role.
  Status->setAutoFillBackground(true);
  layout->addWidget(Status);
  setWidget(body);

  connect(add, &QAction::triggered, this, [this] {
    // The box's item data carries the key; the label built in Bind is for display only.
    if (Variables->currentIndex() >= 0) AddWatch(Variables->currentData().toString());
  });
  connect(Search, &QLineEdit::returnPressed, this, [this] {
    // Only a key of the list adds: the box completes, it does not guess.
    const QString key = Search->text().trimmed();
    // If the completer's model is not a QStringListModel, the cast yields nullptr and nothing is
    // added.
    auto* keys = qobject_cast<QStringListModel*>(Search->completer()->model());
    if (keys && keys->stringList().contains(key, Qt::CaseInsensitive)) AddWatch(key);
  });
  connect(&PollTimer, &QTimer::timeout, this, [this] {
    // An in-circuit poll waits for the chip with events running: the next tick must not nest.
    if (!Debugger || InPoll) return;
    InPoll = true;
    Debugger->Poll();
    InPoll = false;
    // Each tick redraws only the status label; the tree values wait for Refresh.
    ShowStatus();
  });
  // 300 ms between ticks; the timer runs only after SetPolling(true) with a debugger bound.
  PollTimer.setInterval(300);
  connect(remove, &QAction::triggered, this, &WatchWindow::RemoveSelected);
  connect(addAll, &QAction::triggered, this, &WatchWindow::AddAll);
  connect(removeAll, &QAction::triggered, this, &WatchWindow::RemoveAll);
  connect(properties, &QAction::triggered, this, &WatchWindow::EditCurrent);
  connect(Watches, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    // Making the clicked item current first makes EditCurrent open the dialog for it and not for
    // an older current item.
    Watches->setCurrentItem(item);
    EditCurrent();
  });
  connect(Watches->header(), &QHeaderView::sectionClicked, this, &WatchWindow::HeaderClicked);
  connect(Watches, &QTreeWidget::itemSelectionChanged, this, &WatchWindow::UpdateButtons);
  connect(Variables, &QComboBox::currentIndexChanged, this, &WatchWindow::UpdateButtons);
  // Whether Remove is allowed depends on focus (not while typing in the editor or the search
  // line), so the button states follow focus changes.
  connect(qApp, &QApplication::focusChanged, this, &WatchWindow::UpdateButtons);
  connect(Watches, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // RefreshItem sets Refreshing while it writes texts, so only edits made in the in-place editor
    // reach CommitValue.
    if (Refreshing || column != kValue) return;
    CommitValue(item, item->text(kValue));
  });
  connect(Watches, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    // The row index r is passed straight to SetRepresentation as the representation code, so the
    // order of these names decides which code each entry sets.
    const char* names[] = {"Dec", "Hex", "Bin", "Float", "Char"};
    for (int r = 0; r < 5; ++r)
      menu.addAction(QString::fromLatin1(names[r]), this, [this, r] { SetRepresentation(r); });
    menu.addSeparator();
    // Signed flips on each selected node only, not on its children, unlike SetRepresentation.
    menu.addAction(QStringLiteral("Signed"), this, [this] {
      for (QTreeWidgetItem* item : Watches->selectedItems())
        if (TWatchClass* w = WatchOf(item)) w->Signed = !w->Signed;
      Refresh();
    });
    // exec runs until the menu closes; the menu on the stack is destroyed afterwards.
    menu.exec(Watches->viewport()->mapToGlobal(at));
  });
  UpdateButtons();
}

WatchWindow::~WatchWindow() {
  // The children die after this body; the focus moving off them must not reach a half-gone window.
  disconnect(qApp, nullptr, this, nullptr);
}

TWatchClass* WatchWindow::WatchOf(const QTreeWidgetItem* item) const {
  // Reads back the pointer AddNode stored. The tree does not own it: top-level watches come from
  // the debugger's Variables entries and child watches from Parts.
  return item ? static_cast<TWatchClass*>(item->data(kName, Qt::UserRole).value<void*>()) : nullptr;
}

void WatchWindow::Bind(TAbstractDebuger* debugger) {
  delete Editor;  // it refers to the old debugger's variables
  // Tree items hold raw pointers into Parts, so the tree is cleared before Parts releases them.
  Watches->clear();
  Parts.clear();
  Variables->clear();
  Debugger = debugger;
  UpdateButtons();
  QStringList keys;
  if (debugger)
    for (const auto& [key, watch] : debugger->Variables) keys << QString::fromStdString(key);
  // The new model is parented to the completer, so it lives no longer than the completer does.
  Search->completer()->setModel(new QStringListModel(keys, Search->completer()));
  if (!debugger) {
    // Unbinding also stops polling; the lists emptied above stay empty.
    PollTimer.stop();
    return;
  }
  // Rows are added in the map's iteration order, and Refresh relies on that order when it colours
  // row i.
  for (const auto& [key, watch] : debugger->Variables) {
    // The label reads like "[0x01A0]  name": the raw address is masked to its low 16 bits and
    // padded to four upper-case hex digits, so a RawAddress of 0x1A0 shows as 0x01A0.
    QString text = QStringLiteral("[%1]  %2")
                       .arg(QStringLiteral("0x") + QStringLiteral("%1").arg(watch->RawAddress & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper())
                       .arg(QString::fromStdString(watch->Name));
    // When SameText finds that name and key differ, the key is appended in parentheses so that
    // equal names can be told apart.
    if (!SameText(watch->Name, watch->Key)) text += QStringLiteral("  (%1)").arg(QString::fromStdString(key));
    Variables->addItem(text, QString::fromStdString(key));
  }
  // Refresh also sets the row colours of the box, which needs the rows just added.
  Refresh();
  UpdateButtons();
}

QTreeWidgetItem* WatchWindow::AddNode(QTreeWidgetItem* parent, TWatchClass* watch) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Watches);
  item->setText(kName, QString::fromStdString(watch->Name));
  item->setData(kName, Qt::UserRole, QVariant::fromValue(static_cast<void*>(watch)));
  // Only leaf watches (no TypeInfo) are editable; aggregates are expanded recursively by
  // AddChildren.
  if (!watch->TypeInfo) item->setFlags(item->flags() | Qt::ItemIsEditable);
  AddChildren(item, watch);
  return item;
}

void WatchWindow::AddChildren(QTreeWidgetItem* node, TWatchClass* watch) {
  const TIntermObj* type = watch->TypeInfo;
  if (!type) return;
  // Each part copies the parent's address fields shifted by offset, its live range and its display
  // settings. Parts owns the part, and AddNode recurses when the part is itself aggregate.
  auto part = [&](const std::string& name, int32_t offset, const TIntermObj* partType, int32_t size, int32_t kind) {
    auto child = std::make_unique<TWatchClass>();
    child->Name = name;
    child->Key = watch->Key + "." + name;
    // An Address of -1 stays -1 in every descendant, while RawAddress and FrameOffset are shifted
    // in any case.
    child->Address = watch->Address == -1 ? -1 : watch->Address + offset;
    child->RawAddress = watch->RawAddress + offset;
    child->FrameOffset = watch->FrameOffset + offset;
    child->LiveFrom = watch->LiveFrom;
    child->LiveTo = watch->LiveTo;
    child->Size = size;
    child->Kind = kind;
    child->Representation = watch->Representation;
    child->Signed = watch->Signed;
    // Only aggregate part types are kept, so scalar parts become editable leaves.
    if (IsAggregate(partType)) child->TypeInfo = partType;
    TWatchClass* raw = child.get();
    Parts.push_back(std::move(child));
    AddNode(node, raw);
  };
  if (type->TypeCode == tcArray) {
    // Only the first dimension is expanded; a missing or non-positive count gives no children.
    const int32_t count = type->Dims.empty() ? 0 : type->Dims.front();
    if (count <= 0) return;
    const int32_t total = type->Size > 0 ? type->Size : watch->Size;
    // The element size is the total divided by count, at least 1: a 20-byte array of 10 gives 2
    // bytes at offsets 0, 2, 4 and so on, while a 3-byte array of 10 gives 1.
    const int32_t elementSize = std::max(1, total / count);
    const TIntermObj* element = type->TypeLink;
    // Without an element type, the elements take the parent watch's kind.
    const int32_t kind = element ? element->TypeCode : watch->Kind;
    // A large buffer would bury the tree; its first elements are what one looks at.
    for (int32_t i = 0; i < std::min(count, 256); ++i)
      part("[" + std::to_string(i) + "]", i * elementSize, element, elementSize, kind);
    return;
  }
  // A variable's structure type carries its members itself or through the type it names.
  const std::vector<TIntermObj*>& members =
      type->Members.empty() && type->TypeLink ? type->TypeLink->Members : type->Members;
  int32_t offset = 0;
  for (const TIntermObj* member : members) {
    if (!member) continue;
    // A member with an empty Ident is named by its DisplayName.
    part(member->Ident.empty() ? member->DisplayName : member->Ident, offset, IsAggregate(member) ? member : nullptr,
         member->Size, member->TypeCode);
    // Only tcStruct advances the offset, so the members of any other type all share offset 0.
    if (type->TypeCode == tcStruct) offset += member->Size;
  }
}

bool WatchWindow::AddWatch(const QString& key, int representation, bool isSigned) {
  if (!Debugger) return false;
  // The lookup matches the std::string key exactly.
  auto found = Debugger->Variables.find(key.toStdString());
  if (found == Debugger->Variables.end()) return false;
  TWatchClass* watch = found->second.get();
  // A variable is watched once; adding it again finds the node it has.
  for (int i = 0; i < Watches->topLevelItemCount(); ++i) {
    if (WatchOf(Watches->topLevelItem(i)) == watch) {
      Watches->setCurrentItem(Watches->topLevelItem(i));
      // Returning here leaves the existing node's representation and signedness unchanged, so the
      // settings passed in apply only to the first time a key is added.
      return true;
    }
  }
  // These are set on the shared TWatchClass before AddNode, so the child watches copy them.
  watch->Representation = representation;
  watch->Signed = isSigned;
  QTreeWidgetItem* item = AddNode(nullptr, watch);
  // Fills in the values of the new node and its children without a full Refresh.
  RefreshItem(item);
  UpdateButtons();
  return true;
}

void WatchWindow::AddAll() {
  if (!Debugger) return;
  // Keys that are already watched only select their node, so repeating AddAll adds nothing new.
  for (const auto& [key, watch] : Debugger->Variables) AddWatch(QString::fromStdString(key));
}

void WatchWindow::RemoveSelected() {
  // Delete in the in-place editor edits the text, not the tree.
  QWidget* focus = QApplication::focusWidget();
  if (focus && ((focus != Watches && Watches->isAncestorOf(focus)) || focus == Search)) return;
  // Only top-level items are deleted, taking their children with them; a child selected on its own
  // stays. The TWatchClass objects are not freed here.
  for (QTreeWidgetItem* item : Watches->selectedItems())
    if (!item->parent()) delete item;
  UpdateButtons();
}

void WatchWindow::RemoveAll() {
  // Parts keeps the element and member watches until the next Bind; only the tree items go.
  Watches->clear();
  UpdateButtons();
}

void WatchWindow::UpdateButtons() {
  auto enable = [this](const char* name, bool on) {
    // Actions are found by object name among those added to the dock; a name that matches no
    // action enables nothing.
    for (QAction* a : actions())
      if (a->objectName() == QLatin1String(name)) a->setEnabled(on);
  };
  QWidget* focus = QApplication::focusWidget();
  // This is the same test RemoveSelected makes: focus inside the tree's editor, or in the search
  // line, counts as editing.
  const bool editing = focus && ((focus != Watches && Watches->isAncestorOf(focus)) || focus == Search);
  const bool selected = !Watches->selectedItems().isEmpty();
  enable("actAddWatch", Variables->currentIndex() >= 0);
  enable("actAddAll", Variables->count() > 0);
  enable("actRemoveWatch", selected && !editing);
  // Properties also needs a debugger, because EditCurrent requires one.
  enable("actWatchProperties", selected && Debugger);
  enable("actRemoveAll", Watches->topLevelItemCount() > 0);
}

void WatchWindow::HeaderClicked(int column) {
  // The value column never sorts.
  if (column == kValue) return;
  // none -> ascending -> descending -> ascending; the other column loses its arrow.
  SortOrder = column == SortColumn && SortOrder == 1 ? 2 : 1;
  // Trace: a first click on Name gives 1, a second gives 2, a third gives 1 again, and a click on
  // Address then starts at 1.
  SortColumn = column;
  Watches->header()->setSortIndicatorShown(true);
  Watches->header()->setSortIndicator(column, SortOrder == 1 ? Qt::AscendingOrder : Qt::DescendingOrder);
  Sort();
}

void WatchWindow::Sort() {
  // Nothing is sorted until a header has been clicked.
  if (SortColumn < 0) return;
  QList<QTreeWidgetItem*> items;
  while (Watches->topLevelItemCount() > 0) items.append(Watches->takeTopLevelItem(0));
  const int column = SortColumn;
  // stable_sort keeps equal rows in their current order; descending is the ascending list
  // reversed, so equal keys also swap places.
  std::stable_sort(items.begin(), items.end(), [column](QTreeWidgetItem* a, QTreeWidgetItem* b) {
    if (column == kAddress) return AddressKey(a->text(kAddress)) < AddressKey(b->text(kAddress));
    return a->text(kName).compare(b->text(kName), Qt::CaseInsensitive) < 0;
  });
  if (SortOrder == 2) std::reverse(items.begin(), items.end());
  Watches->addTopLevelItems(items);
}

EditWatchDialog* WatchWindow::EditCurrent() {
  QTreeWidgetItem* item = Watches->currentItem();
  // Falls back to the first selected item when no item is current.
  if (!item && !Watches->selectedItems().isEmpty()) item = Watches->selectedItems().front();
  TWatchClass* watch = WatchOf(item);
  if (!watch || !Debugger) return nullptr;
  std::vector<TWatchClass*> parts;
  // Gathers the watch of every descendant, depth-first in tree order, for the dialog.
  std::function<void(QTreeWidgetItem*)> collect = [&](QTreeWidgetItem* node) {
    for (int i = 0; i < node->childCount(); ++i) {
      if (TWatchClass* w = WatchOf(node->child(i))) parts.push_back(w);
      collect(node->child(i));
    }
  };
  collect(item);
  // Only one dialog exists at a time. Editor is a QPointer, so it is null once a closed dialog has
  // deleted itself through WA_DeleteOnClose, and deleting null does nothing.
  delete Editor;
  Editor = new EditWatchDialog(Prompt, *Debugger, *watch, std::move(parts), this);
  Editor->setAttribute(Qt::WA_DeleteOnClose);
  connect(Editor, &EditWatchDialog::valueWritten, this, &WatchWindow::valueWritten);
  // Accepting the dialog repaints the tree; valueWritten is relayed outward as the window's own
  // signal.
  connect(Editor, &QDialog::accepted, this, &WatchWindow::Refresh);
  Editor->open();
  return Editor;
}

void WatchWindow::SetRepresentation(int representation) {
  std::function<void(QTreeWidgetItem*)> apply = [&](QTreeWidgetItem* item) {
    if (TWatchClass* w = WatchOf(item)) {
      w->Representation = representation;
      // Float forces Signed on, for the node and for each descendant.
      if (representation == wrFloat) w->Signed = true;
    }
    for (int i = 0; i < item->childCount(); ++i) apply(item->child(i));
  };
  // A selected node inside a selected parent gets the same value twice, which changes nothing.
  for (QTreeWidgetItem* item : Watches->selectedItems()) apply(item);
  Refresh();
}

void WatchWindow::RefreshItem(QTreeWidgetItem* item) {
  TWatchClass* watch = WatchOf(item);
  if (!watch || !Debugger) return;
  // Nested calls for children find Refreshing already set and leave it to the outermost call to
  // clear.
  const bool outer = !Refreshing;
  Refreshing = true;
  item->setText(kValue, QString::fromStdString(WatchValueText(*Debugger, *watch)));
  item->setText(kAddress, QString::fromStdString(WatchAddressText(*Debugger, *watch)));
  bool changed = false;
  if (std::optional<uint32_t> at = WatchAddressNow(*Debugger, *watch)) {
    // Each byte of the watch is checked, at least one: a 2-byte watch at 0x20 turns red if
    // Changed[0x20] or Changed[0x21] is set, and cells beyond the end of Changed are ignored.
    for (int i = 0; i < std::max(1, watch->Size); ++i) {
      const size_t cell = *at + static_cast<size_t>(i);
      if (cell < Debugger->Changed.size() && Debugger->Changed[cell]) changed = true;
    }
  }
  item->setForeground(kValue, changed ? QBrush(Qt::red) : QBrush());
  // Children are refreshed before the tooltip is built, because HintText reads their value cells.
  for (int i = 0; i < item->childCount(); ++i) RefreshItem(item->child(i));
  // Only aggregates get a tooltip.
  if (watch->TypeInfo) item->setToolTip(kValue, QString::fromStdString(WatchHintLines(HintText(item))));
  if (outer) Refreshing = false;
}

std::string WatchWindow::HintText(QTreeWidgetItem* item) const {
  const TWatchClass* watch = WatchOf(item);
  // Builds a brace list recursively: a leaf contributes its value cell text and an aggregate
  // nests, as in "{ 1, { 2, 3 } }".
  if (!watch || !watch->TypeInfo) return item->text(kValue).toStdString();
  const TWatchClass* first = item->childCount() > 0 ? WatchOf(item->child(0)) : nullptr;
  // A char array is recognised by its first element: one byte, scalar, in Char representation.
  if (watch->TypeInfo->TypeCode == tcArray && first && first->Size == 1 && !first->TypeInfo &&
      first->Representation == wrChar) {
    // A string: its characters up to the terminating NUL.
    std::string chars;
    for (int i = 0; i < item->childCount(); ++i) {
      const TWatchClass* element = WatchOf(item->child(i));
      const std::optional<uint32_t> at = element ? WatchAddressNow(*Debugger, *element) : std::nullopt;
      // An element without a current address reads as NUL and ends the string; bytes 'H', 'i', 0
      // give {'Hi'}, and only the expanded elements (at most 256) are read.
      const char c = at ? static_cast<char>(Debugger->GetRam(*at) & 0xFF) : '\0';
      if (c == '\0') break;
      chars += c;
    }
    return "{'" + chars + "'}";
  }
  std::string text = "{ ";
  for (int i = 0; i < item->childCount(); ++i) text += (i ? ", " : "") + HintText(item->child(i));
  return text + " }";
}

void WatchWindow::Refresh() {
  // One repaint for the whole tree instead of a model signal and a view update per cell.
  {
    const QSignalBlocker quiet(Watches->model());
    for (int i = 0; i < Watches->topLevelItemCount(); ++i) RefreshItem(Watches->topLevelItem(i));
  }
  Watches->viewport()->update();
  if (Debugger) {
    // Purple: a name that is its own key; red: the first byte changed in the last action.
    int i = 0;
    // Row i matches the i-th map entry because Bind added the rows in the same iteration order.
    for (const auto& [key, watch] : Debugger->Variables) {
      const std::optional<uint32_t> at = WatchAddressNow(*Debugger, *watch);
      const bool changed = at && *at < Debugger->Changed.size() && Debugger->Changed[*at];
      const QColor colour = changed                           ? QColor(Qt::red)
                            : SameText(watch->Name, watch->Key) ? QColor(0x80, 0x00, 0x80)
                                                                : QColor();
      // An invalid QVariant clears a colour set earlier.
      Variables->setItemData(i++, colour.isValid() ? QVariant(colour) : QVariant(), Qt::ForegroundRole);
    }
  }
  ShowStatus();
}

void WatchWindow::ShowInCircuitBoxes(bool freeze, bool advanced) {
  Freeze->setVisible(freeze);
  AdvancedBox->setVisible(advanced);
  // The action is hidden as well, so AdvancedBreakpoints reads false while hidden.
  Advanced->setVisible(advanced);
  // A hidden box must not keep the in-circuit debugger's stepping refused.
  if (!advanced) Advanced->setChecked(false);
}

bool WatchWindow::PeripheralFreeze() const { return Freeze->isChecked(); }

// Visibility is required as well as the checked state.
bool WatchWindow::AdvancedBreakpoints() const { return Advanced->isChecked() && Advanced->isVisible(); }

void WatchWindow::SetPolling(bool on) {
  // Turning polling on with no debugger bound stops the timer instead.
  if (on && Debugger) PollTimer.start();
  else PollTimer.stop();
}

void WatchWindow::ShowStatus() {
  if (!Debugger) {
    Status->clear();
    return;
  }
  // The flags come from the debugger's own flag record, so no family's STATUS address is assumed.
  const TStatusRegister& flags = Debugger->Status;
  // PC is padded to six upper-case hex digits, e.g. 0x0001F4; the time comes from the cycle count
  // and ClockMHz.
  Status->setText(QStringLiteral("PC= 0x") + QStringLiteral("%1").arg(Debugger->PC, 6, 16, QLatin1Char('0')).toUpper() +
                  QStringLiteral("    Time= ") +
                  QString::fromStdString(StopwatchTimeText(Debugger->Cycles, ClockMHz)) +
                  QStringLiteral("    Z=%1 C=%2 DC=%3").arg(flags.Z ? 1 : 0).arg(flags.C ? 1 : 0).arg(flags.DC ? 1 : 0) +
                  // The byte-addressed family's STATUS has two more flags.
                  (Debugger->ByteAddressedCode
                       ? QStringLiteral(" OV=%1 N=%2").arg(flags.OV ? 1 : 0).arg(flags.N ? 1 : 0)
                       : QString()));
}

QString WatchWindow::StatusText() const { return Status->text(); }

void WatchWindow::SetBusy(bool busy) {
  QPalette p = Status->palette();
  // Yellow while busy, otherwise the window's Button colour; it shows because autoFillBackground
  // is on.
  p.setColor(QPalette::Window, busy ? QColor(Qt::yellow) : palette().color(QPalette::Button));
  Status->setPalette(p);
}

bool WatchWindow::CommitValue(QTreeWidgetItem* item, const QString& text) {
  TWatchClass* watch = WatchOf(item);
  // Aggregates are refused, and so is any edit when no debugger is bound.
  if (!watch || !Debugger || watch->TypeInfo) return false;
  const QString shown = QString::fromStdString(WatchValueText(*Debugger, *watch));
  // Text that equals the shown value writes nothing and reports success, so leaving the editor
  // without typing does not write to memory.
  if (text == shown) return true;
  std::optional<uint32_t> address = WatchAddressNow(*Debugger, *watch);
  if (!address) {
    // This rewrites the cell from the debugger, dropping the edit; RefreshItem sets Refreshing, so
    // its setText does not come back here through itemChanged.
    RefreshItem(item);
    return false;
  }
  // ParseWatchInput yields either the value or an error text; on error the cell is restored before
  // the message is shown.
  const TParsedValue parsed = ParseWatchInput(text.toStdString(), watch->Kind);
  if (const std::string* error = std::get_if<std::string>(&parsed)) {
    RefreshItem(item);
    Prompt.ShowMessage(TPromptIcon::Error, *error);
    return false;
  }
  WriteWatchValue(*Debugger, *watch, *address, std::get<uint64_t>(parsed));
  // A full Refresh, not just this item, so the other watches and the change colours are repainted
  // after the write.
  Refresh();
  emit valueWritten();
  return true;
}

QTreeWidgetItem* WatchWindow::FindWatch(const QString& name) const {
  // An exact, case-sensitive match on the shown name at any depth; the first hit in tree order
  // wins when names repeat.
  QList<QTreeWidgetItem*> found = Watches->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, kName);
  return found.isEmpty() ? nullptr : found.front();
}

void WatchWindow::LoadWatchList(const QString& path) {
  TIniFile ini(path.toStdString());
  // A file that does not load changes nothing.
  if (!ini.Load()) return;
  const int64_t count = ini.ReadInteger(kSection, "WatchCount", 0);
  // Entries are numbered from 1, and the count is capped at 100000 however large WatchCount reads.
  for (int64_t i = 1; i <= count && i <= 100000; ++i) {
    const std::string n = std::to_string(i);
    const std::string key = ini.ReadString(kSection, "Name" + n);
    int64_t representation = ini.ReadInteger(kSection, "ShowType" + n, wrDecimal);
    // An out-of-range ShowType falls back to decimal.
    if (representation < wrDecimal || representation > wrChar) representation = wrDecimal;
    // A name the program no longer has is skipped.
    AddWatch(QString::fromStdString(key), static_cast<int>(representation),
             ReadYes(ini.ReadString(kSection, "Signed" + n, "FALSE")));
  }
  for (int c = 0; c < 3; ++c) {
    const int64_t width = ini.ReadInteger(kSection, "Column" + std::to_string(c), 0);
    // Widths outside 1..3999 are ignored, and the column keeps its current size.
    if (width > 0 && width < 4000) Watches->header()->resizeSection(c, static_cast<int>(width));
  }
  // The freeze box keeps its state when the key is absent; setChecked emits
  // peripheralFreezeChanged only on a change.
  if (ini.ValueExists(kSection, "cbPeripheralFreez.Checked"))
    Freeze->setChecked(ReadYes(ini.ReadString(kSection, "cbPeripheralFreez.Checked")));
}

void WatchWindow::SaveWatchList(const QString& path) const {
  TIniFile ini(path.toStdString());
  // The file is loaded first so its other sections survive; this section is then erased and
  // rewritten, so no stale NameN entries remain.
  ini.Load();
  ini.EraseSection(kSection);
  ini.WriteInteger(kSection, "WatchCount", Watches->topLevelItemCount());
  for (int i = 0; i < Watches->topLevelItemCount(); ++i) {
    const TWatchClass* w = WatchOf(Watches->topLevelItem(i));
    const std::string n = std::to_string(i + 1);
    // Entries are numbered from 1 to match LoadWatchList; only top-level watches are saved, by
    // key.
    ini.WriteString(kSection, "Name" + n, w ? w->Key : "");
    ini.WriteInteger(kSection, "ShowType" + n, w ? w->Representation : 0);
    ini.WriteString(kSection, "Signed" + n, w && w->Signed ? "TRUE" : "FALSE");
  }
  for (int c = 0; c < 3; ++c) ini.WriteInteger(kSection, "Column" + std::to_string(c), Watches->header()->sectionSize(c));
  ini.WriteString(kSection, "cbPeripheralFreez.Checked", Freeze->isChecked() ? "TRUE" : "FALSE");
  ini.Save();
}

}  // namespace dedavi::ide
