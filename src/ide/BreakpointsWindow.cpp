/*
 * A dock listing breakpoints in a two-column tree (file, line), with Remove and Go To buttons.
 * Source rows keep their full path and a data integer in user roles and have a check box; advanced
 * rows carry kAdvancedRole and INT_MIN. Row serves a snapshot built by ReadRow, and every model
 * change runs ForgetRows. Colour paints rows green when they are in force, meaning advanced rows
 * when AdvancedOn is set and source rows otherwise. Edits emit rowsChanged.
 */
#include "ide/BreakpointsWindow.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <climits>

namespace dedavi::ide {

namespace {
// Item data role that marks an advanced row; plain rows lack it and read false.
constexpr int kAdvancedRole = Qt::UserRole + 1;
const QColor kInForce(175, 238, 130);
const QColor kStandingBy(223, 216, 210);
}  // namespace

BreakpointsWindow::BreakpointsWindow(QWidget* parent) : QDockWidget(QStringLiteral("Breakpoints"), parent) {
  setObjectName(QStringLiteral("frmViewBreakPoints"));
  auto* body = new QWidget(this);
  auto* layout = new QVBoxLayout(body);
  layout->setContentsMargins(2, 2, 2, 2);
  Tree = new QTreeWidget(body);
  Tree->setObjectName(QStringLiteral("BreakpointList"));
  Tree->setColumnCount(2);
  Tree->setHeaderLabels({QStringLiteral("File"), QStringLiteral("Line")});
  Tree->setRootIsDecorated(false);
  Tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
  Tree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
  layout->addWidget(Tree);
  auto* buttons = new QHBoxLayout;
  auto* remove = new QPushButton(QStringLiteral("Remove"), body);
  remove->setObjectName(QStringLiteral("btnRemoveBreakpoint"));
  auto* goTo = new QPushButton(QStringLiteral("Go To"), body);
  goTo->setObjectName(QStringLiteral("btnGoToBreakpoint"));
  buttons->addWidget(goTo);
  buttons->addWidget(remove);
  buttons->addStretch();
  layout->addLayout(buttons);
  setWidget(body);

  // Advanced rows have no file to go to, so they ask for their page instead. No current row gives
  // -1, and a line of 0 or less is never sent.
  auto goToCurrent = [this] {
    const int row = Tree->currentIndex().row();
    if (IsAdvancedRow(row)) {
      emit advancedRowActivated();
      return;
    }
    if (row >= 0 && RowLine(row) > 0) emit goToRequested(RowFile(row), RowLine(row));
  };
  connect(Tree, &QTreeWidget::itemDoubleClicked, this, goToCurrent);
  connect(goTo, &QPushButton::clicked, this, goToCurrent);
  // Deletes every selected row, advanced ones too; each removal reaches ForgetRows through
  // rowsRemoved.
  connect(remove, &QPushButton::clicked, this, [this] {
    for (QTreeWidgetItem* item : Tree->selectedItems()) delete item;
    emit rowsChanged();
  });
  // Model signals still fire while the tree's own are blocked, so the snapshot is dropped after
  // every change.
  QAbstractItemModel* model = Tree->model();
  for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
    connect(model, signal, this, &BreakpointsWindow::ForgetRows);
  connect(model, &QAbstractItemModel::dataChanged, this, &BreakpointsWindow::ForgetRows);
  connect(model, &QAbstractItemModel::modelReset, this, &BreakpointsWindow::ForgetRows);
  // Column 0 holds the check box, so toggling it counts as a row change.
  connect(Tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem*, int column) {
    if (column == 0) emit rowsChanged();
  });
}

BreakpointsWindow::~BreakpointsWindow() {
  // The tree empties after this body, when the cache is gone already.
  disconnect(Tree->model(), nullptr, this, nullptr);
  disconnect(Tree, nullptr, this, nullptr);
}

QTreeWidgetItem* BreakpointsWindow::Item(int index) const { return Tree->topLevelItem(index); }

int BreakpointsWindow::RowCount() const { return Tree->topLevelItemCount(); }

// An index past the snapshot gives an empty row.
TBreakpointRow BreakpointsWindow::Row(int index) const {
  // A run takes the rows at every chunk; the tree is read again only after it changed.
  if (!Cache) {
    Cache.emplace();
    for (int i = 0; i < RowCount(); ++i) Cache->push_back(ReadRow(i));
  }
  return index >= 0 && static_cast<size_t>(index) < Cache->size() ? (*Cache)[static_cast<size_t>(index)]
                                                                    : TBreakpointRow();
}

TBreakpointRow BreakpointsWindow::ReadRow(int index) const {
  TBreakpointRow row;
  QTreeWidgetItem* item = Item(index);
  if (!item) return row;
  const std::string path = item->data(0, Qt::UserRole).toString().toStdString();
  // DebugFileName, when set, makes the caption; otherwise only the path's file name is used.
  row.Caption = DebugFileName ? DebugFileName(path) : QFileInfo(QString::fromStdString(path)).fileName().toStdString();
  row.Line = item->text(1).toStdString();
  // A disabled row keeps its place (rows are addressed by index) but can match nothing.
  row.Data = item->checkState(0) == Qt::Checked ? item->data(1, Qt::UserRole).toInt() : INT_MIN;
  return row;
}

// The caption is taken as the full path: the cell shows the file name, and the tooltip and user
// role keep the path. New rows start checked. The blocker stops itemChanged during setup, and the
// single emit at the end covers the whole addition.
void BreakpointsWindow::AddRow(const TBreakpointRow& row) {
  auto* item = new QTreeWidgetItem(Tree);
  const QString path = QString::fromStdString(row.Caption);
  QSignalBlocker quiet(Tree);
  item->setText(0, QFileInfo(path).fileName());
  item->setToolTip(0, path);
  item->setData(0, Qt::UserRole, path);
  item->setText(1, QString::fromStdString(row.Line));
  item->setData(1, Qt::UserRole, row.Data);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(0, Qt::Checked);
  Colour();
  emit rowsChanged();
}

// Replaces every advanced row with one per name, after the source rows. Deleting from the end
// keeps the indexes still to be checked in place. Advanced rows get no check box and INT_MIN, so
// they match no line.
void BreakpointsWindow::SetAdvancedRows(const QStringList& names) {
  {
    QSignalBlocker quiet(Tree);
    for (int i = RowCount() - 1; i >= 0; --i)
      if (IsAdvancedRow(i)) delete Item(i);
    for (const QString& name : names) {
      auto* item = new QTreeWidgetItem(Tree);
      item->setText(0, name);
      item->setData(0, kAdvancedRole, true);
      item->setData(1, Qt::UserRole, INT_MIN);
    }
  }
  Colour();
  emit rowsChanged();
}

bool BreakpointsWindow::IsAdvancedRow(int index) const {
  QTreeWidgetItem* item = Item(index);
  return item && item->data(0, kAdvancedRole).toBool();
}

void BreakpointsWindow::SetAdvancedOn(bool on) {
  AdvancedOn = on;
  Colour();
}

// Blocked because setBackground on column 0 would raise itemChanged and so rowsChanged for every
// row.
void BreakpointsWindow::Colour() {
  QSignalBlocker quiet(Tree);
  for (int i = 0; i < RowCount(); ++i) {
    const bool inForce = IsAdvancedRow(i) == AdvancedOn;
    for (int c = 0; c < 2; ++c) Item(i)->setBackground(c, inForce ? kInForce : kStandingBy);
  }
}

void BreakpointsWindow::DeleteRow(int index) {
  delete Item(index);
  emit rowsChanged();
}

QString BreakpointsWindow::RowFile(int index) const {
  QTreeWidgetItem* item = Item(index);
  return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// A non-numeric line gives 0, which Go To treats as no line.
int BreakpointsWindow::RowLine(int index) const {
  QTreeWidgetItem* item = Item(index);
  return item ? item->text(1).toInt() : 0;
}

bool BreakpointsWindow::RowEnabled(int index) const {
  QTreeWidgetItem* item = Item(index);
  return item && item->checkState(0) == Qt::Checked;
}

// Changing the check state raises itemChanged on column 0, so rowsChanged follows.
void BreakpointsWindow::SetRowEnabled(int index, bool on) {
  if (QTreeWidgetItem* item = Item(index)) item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
}

// Paths compare without case, disabled rows count too, and duplicate lines collapse into one.
QSet<int> BreakpointsWindow::LinesOf(const QString& file) const {
  QSet<int> lines;
  for (int i = 0; i < RowCount(); ++i)
    if (RowFile(i).compare(file, Qt::CaseInsensitive) == 0) lines.insert(RowLine(i));
  return lines;
}

// Advanced rows go too.
void BreakpointsWindow::Clear() {
  Tree->clear();
  emit rowsChanged();
}

}  // namespace dedavi::ide
