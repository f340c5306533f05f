#include "ide/WatchWindow.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "compiler/IntermObj.h"
#include "compiler/ObjectKinds.h"
#include "debug/AbstractDebugger.h"
#include "debug/Stopwatch.h"
#include "debug/WatchClass.h"
#include "ide/WatchText.h"
#include "project/IniFile.h"
#include "project/TextUtil.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {

namespace {
constexpr int kName = 0, kValue = 1, kAddress = 2;
constexpr const char* kSection = "frmWatchValues";

bool IsAggregate(const TIntermObj* type) { return type && IsAggregateCode(type->TypeCode); }

bool ReadYes(const std::string& text) {
  const std::string t = UpperCase(Trim(text));
  return t == "TRUE" || t == "YES" || t == "Y" || t == "1";
}
}  // namespace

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
  layout->addLayout(top);

  Watches = new QTreeWidget(body);
  Watches->setObjectName(QStringLiteral("WatchTree"));
  Watches->setColumnCount(3);
  Watches->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Value"), QStringLiteral("Address")});
  Watches->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Only the value column is edited, and only through the double click below.
  Watches->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Watches->setContextMenuPolicy(Qt::CustomContextMenu);
  Watches->header()->resizeSection(kName, 140);
  Watches->header()->resizeSection(kValue, 160);
  layout->addWidget(Watches, 1);
  Status = new QLabel(body);
  Status->setObjectName(QStringLiteral("WatchStatus"));
  Status->setAutoFillBackground(true);
  layout->addWidget(Status);
  setWidget(body);

  connect(add, &QAction::triggered, this, [this] {
    if (Variables->currentIndex() >= 0) AddWatch(Variables->currentData().toString());
  });
  connect(remove, &QAction::triggered, this, &WatchWindow::RemoveSelected);
  connect(addAll, &QAction::triggered, this, &WatchWindow::AddAll);
  connect(removeAll, &QAction::triggered, this, &WatchWindow::RemoveAll);
  connect(Watches, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
    if (item->flags() & Qt::ItemIsEditable) Watches->editItem(item, kValue);
  });
  connect(Watches, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    if (Refreshing || column != kValue) return;
    CommitValue(item, item->text(kValue));
  });
  connect(Watches, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    QMenu menu;
    const char* names[] = {"Dec", "Hex", "Bin", "Float", "Char"};
    for (int r = 0; r < 5; ++r)
      menu.addAction(QString::fromLatin1(names[r]), this, [this, r] { SetRepresentation(r); });
    menu.addSeparator();
    menu.addAction(QStringLiteral("Signed"), this, [this] {
      for (QTreeWidgetItem* item : Watches->selectedItems())
        if (TWatchClass* w = WatchOf(item)) w->Signed = !w->Signed;
      Refresh();
    });
    menu.exec(Watches->viewport()->mapToGlobal(at));
  });
}

WatchWindow::~WatchWindow() = default;

TWatchClass* WatchWindow::WatchOf(const QTreeWidgetItem* item) const {
  return item ? static_cast<TWatchClass*>(item->data(kName, Qt::UserRole).value<void*>()) : nullptr;
}

void WatchWindow::Bind(TAbstractDebuger* debugger) {
  Watches->clear();
  Parts.clear();
  Variables->clear();
  Debugger = debugger;
  if (!debugger) return;
  for (const auto& [key, watch] : debugger->Variables) {
    QString text = QStringLiteral("[%1]  %2")
                       .arg(QStringLiteral("0x") + QStringLiteral("%1").arg(watch->RawAddress & 0xFFFF, 4, 16, QLatin1Char('0')).toUpper())
                       .arg(QString::fromStdString(watch->Name));
    if (!SameText(watch->Name, watch->Key)) text += QStringLiteral("  (%1)").arg(QString::fromStdString(key));
    Variables->addItem(text, QString::fromStdString(key));
  }
  Refresh();
}

QTreeWidgetItem* WatchWindow::AddNode(QTreeWidgetItem* parent, TWatchClass* watch) {
  auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(Watches);
  item->setText(kName, QString::fromStdString(watch->Name));
  item->setData(kName, Qt::UserRole, QVariant::fromValue(static_cast<void*>(watch)));
  if (!watch->TypeInfo) item->setFlags(item->flags() | Qt::ItemIsEditable);
  AddChildren(item, watch);
  return item;
}

void WatchWindow::AddChildren(QTreeWidgetItem* node, TWatchClass* watch) {
  const TIntermObj* type = watch->TypeInfo;
  if (!type) return;
  auto part = [&](const std::string& name, int32_t offset, const TIntermObj* partType, int32_t size, int32_t kind) {
    auto child = std::make_unique<TWatchClass>();
    child->Name = name;
    child->Key = watch->Key + "." + name;
    child->Address = watch->Address == -1 ? -1 : watch->Address + offset;
    child->RawAddress = watch->RawAddress + offset;
    child->FrameOffset = watch->FrameOffset + offset;
    child->LiveFrom = watch->LiveFrom;
    child->LiveTo = watch->LiveTo;
    child->Size = size;
    child->Kind = kind;
    child->Representation = watch->Representation;
    child->Signed = watch->Signed;
    if (IsAggregate(partType)) child->TypeInfo = partType;
    TWatchClass* raw = child.get();
    Parts.push_back(std::move(child));
    AddNode(node, raw);
  };
  if (type->TypeCode == tcArray) {
    const int32_t count = type->Dims.empty() ? 0 : type->Dims.front();
    if (count <= 0) return;
    const int32_t total = type->Size > 0 ? type->Size : watch->Size;
    const int32_t elementSize = std::max(1, total / count);
    const TIntermObj* element = type->TypeLink;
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
    part(member->Ident.empty() ? member->DisplayName : member->Ident, offset, IsAggregate(member) ? member : nullptr,
         member->Size, member->TypeCode);
    if (type->TypeCode == tcStruct) offset += member->Size;
  }
}

bool WatchWindow::AddWatch(const QString& key, int representation, bool isSigned) {
  if (!Debugger) return false;
  auto found = Debugger->Variables.find(key.toStdString());
  if (found == Debugger->Variables.end()) return false;
  TWatchClass* watch = found->second.get();
  watch->Representation = representation;
  watch->Signed = isSigned;
  QTreeWidgetItem* item = AddNode(nullptr, watch);
  RefreshItem(item);
  return true;
}

void WatchWindow::AddAll() {
  if (!Debugger) return;
  for (const auto& [key, watch] : Debugger->Variables) AddWatch(QString::fromStdString(key));
}

void WatchWindow::RemoveSelected() {
  for (QTreeWidgetItem* item : Watches->selectedItems())
    if (!item->parent()) delete item;
}

void WatchWindow::RemoveAll() { Watches->clear(); }

void WatchWindow::SetRepresentation(int representation) {
  std::function<void(QTreeWidgetItem*)> apply = [&](QTreeWidgetItem* item) {
    if (TWatchClass* w = WatchOf(item)) {
      w->Representation = representation;
      if (representation == wrFloat) w->Signed = true;
    }
    for (int i = 0; i < item->childCount(); ++i) apply(item->child(i));
  };
  for (QTreeWidgetItem* item : Watches->selectedItems()) apply(item);
  Refresh();
}

void WatchWindow::RefreshItem(QTreeWidgetItem* item) {
  TWatchClass* watch = WatchOf(item);
  if (!watch || !Debugger) return;
  Refreshing = true;
  item->setText(kValue, QString::fromStdString(WatchValueText(*Debugger, *watch)));
  item->setText(kAddress, QString::fromStdString(WatchAddressText(*Debugger, *watch)));
  bool changed = false;
  if (std::optional<uint32_t> at = WatchAddressNow(*Debugger, *watch)) {
    for (int i = 0; i < std::max(1, watch->Size); ++i) {
      const size_t cell = *at + static_cast<size_t>(i);
      if (cell < Debugger->Changed.size() && Debugger->Changed[cell]) changed = true;
    }
  }
  item->setForeground(kValue, changed ? QBrush(Qt::red) : QBrush());
  Refreshing = false;
  for (int i = 0; i < item->childCount(); ++i) RefreshItem(item->child(i));
}

void WatchWindow::Refresh() {
  for (int i = 0; i < Watches->topLevelItemCount(); ++i) RefreshItem(Watches->topLevelItem(i));
  if (!Debugger) {
    Status->clear();
    return;
  }
  // The flags come from the debugger's own flag record, so no family's STATUS address is assumed.
  const TStatusRegister& flags = Debugger->Status;
  Status->setText(QStringLiteral("PC= 0x") + QStringLiteral("%1").arg(Debugger->PC, 6, 16, QLatin1Char('0')).toUpper() +
                  QStringLiteral("    Time= ") +
                  QString::fromStdString(StopwatchTimeText(Debugger->Cycles, ClockMHz)) +
                  QStringLiteral("    Z=%1 C=%2 DC=%3").arg(flags.Z ? 1 : 0).arg(flags.C ? 1 : 0).arg(flags.DC ? 1 : 0));
}

QString WatchWindow::StatusText() const { return Status->text(); }

void WatchWindow::SetBusy(bool busy) {
  QPalette p = Status->palette();
  p.setColor(QPalette::Window, busy ? QColor(Qt::yellow) : palette().color(QPalette::Button));
  Status->setPalette(p);
}

bool WatchWindow::CommitValue(QTreeWidgetItem* item, const QString& text) {
  TWatchClass* watch = WatchOf(item);
  if (!watch || !Debugger || watch->TypeInfo) return false;
  const QString shown = QString::fromStdString(WatchValueText(*Debugger, *watch));
  if (text == shown) return true;
  std::optional<uint32_t> address = WatchAddressNow(*Debugger, *watch);
  if (!address) {
    RefreshItem(item);
    return false;
  }
  const TParsedValue parsed = ParseWatchInput(text.toStdString(), watch->Kind);
  if (const std::string* error = std::get_if<std::string>(&parsed)) {
    RefreshItem(item);
    Prompt.ShowMessage(TPromptIcon::Error, *error);
    return false;
  }
  WriteWatchValue(*Debugger, *watch, *address, std::get<uint64_t>(parsed));
  Refresh();
  emit valueWritten();
  return true;
}

QTreeWidgetItem* WatchWindow::FindWatch(const QString& name) const {
  QList<QTreeWidgetItem*> found = Watches->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, kName);
  return found.isEmpty() ? nullptr : found.front();
}

void WatchWindow::LoadWatchList(const QString& path) {
  TIniFile ini(path.toStdString());
  if (!ini.Load()) return;
  const int64_t count = ini.ReadInteger(kSection, "WatchCount", 0);
  for (int64_t i = 1; i <= count && i <= 100000; ++i) {
    const std::string n = std::to_string(i);
    const std::string key = ini.ReadString(kSection, "Name" + n);
    int64_t representation = ini.ReadInteger(kSection, "ShowType" + n, wrDecimal);
    if (representation < wrDecimal || representation > wrChar) representation = wrDecimal;
    // A name the program no longer has is skipped.
    AddWatch(QString::fromStdString(key), static_cast<int>(representation),
             ReadYes(ini.ReadString(kSection, "Signed" + n, "FALSE")));
  }
  for (int c = 0; c < 3; ++c) {
    const int64_t width = ini.ReadInteger(kSection, "Column" + std::to_string(c), 0);
    if (width > 0 && width < 4000) Watches->header()->resizeSection(c, static_cast<int>(width));
  }
}

void WatchWindow::SaveWatchList(const QString& path) const {
  TIniFile ini(path.toStdString());
  ini.Load();
  ini.EraseSection(kSection);
  ini.WriteInteger(kSection, "WatchCount", Watches->topLevelItemCount());
  for (int i = 0; i < Watches->topLevelItemCount(); ++i) {
    const TWatchClass* w = WatchOf(Watches->topLevelItem(i));
    const std::string n = std::to_string(i + 1);
    ini.WriteString(kSection, "Name" + n, w ? w->Key : "");
    ini.WriteInteger(kSection, "ShowType" + n, w ? w->Representation : 0);
    ini.WriteString(kSection, "Signed" + n, w && w->Signed ? "TRUE" : "FALSE");
  }
  for (int c = 0; c < 3; ++c) ini.WriteInteger(kSection, "Column" + std::to_string(c), Watches->header()->sectionSize(c));
  ini.Save();
}

}  // namespace dedavi::ide
