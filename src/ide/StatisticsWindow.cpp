/*
 * A dialog of six tabs showing one build's statistics. Each time it is shown, Reload clears every
 * page and loads StatisticsData from DbgPath for DeviceName. When the device's .tlk map reads, it
 * also takes the memory sizes from it. It then fills, in this order, the memory charts, the
 * procedure charts, the call tree with the details page, and the ROM listing and register tables.
 * A load failure goes to the prompt and leaves the pages empty.
 */
#include "ide/StatisticsWindow.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QStackedBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QValueAxis>
#include <QVBoxLayout>

#include "ide/TextCodec.h"
#include "link/McuInfo.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {
namespace {

// The order matters: ShowDetails writes DetailFields by index, and FillCallTree writes the last
// entry, "Max Stack Depth:".
const char* const kDetailFields[] = {"Unit:", "Procedure Name:", "Real Name:", "Return Type:", "Start Address:",
                                     "End Address:", "Size:", "Max Stack Depth:"};

QChart* NewChart(const QString& title) {
  auto* chart = new QChart;
  chart->setTitle(title);
  // The legend starts hidden; only the memory charts turn it on.
  chart->setAnimationOptions(QChart::NoAnimation);
  chart->legend()->setVisible(false);
  chart->setMargins(QMargins(4, 4, 4, 4));
  return chart;
}

// The "0x" prefix also becomes "0X" under toUpper and is put back, so 0x1a2 gives "0x01A2" and -1
// gives "0xFFFF".
QString Hex4(int32_t v) { return QStringLiteral("0x%1").arg(v & 0xFFFF, 4, 16, QChar(u'0')).toUpper().replace("0X", "0x"); }

}  // namespace

StatisticsWindow::StatisticsWindow(IUserPrompt& prompt, QWidget* parent) : QDialog(parent), Prompt(prompt) {
  setObjectName(QStringLiteral("frmStatistics"));
  setWindowTitle(QStringLiteral("Statistics"));
  setWindowFlag(Qt::WindowStaysOnTopHint);
  Tabs = new QTabWidget(this);

  auto* memory = new QWidget;
  RomChart = new QChartView(NewChart(QStringLiteral("ROM Memory Usage (locations)")));
  RamChart = new QChartView(NewChart(QStringLiteral("RAM Memory Usage (locations)")));
  MemoryFigures = new QLabel;
  auto* charts = new QHBoxLayout;
  charts->addWidget(RomChart);
  charts->addWidget(RamChart);
  auto* memoryLayout = new QVBoxLayout(memory);
  memoryLayout->addLayout(charts, 1);
  memoryLayout->addWidget(MemoryFigures);
  Tabs->addTab(memory, QStringLiteral("Memory usage"));

  LocationChart = new QChartView(NewChart(QStringLiteral("Procedures by ROM location")));
  Tabs->addTab(LocationChart, QStringLiteral("Procedures (locations)"));
  SizeChart = new QChartView(NewChart(QStringLiteral("ROM usage by procedure (ROM locations)")));
  // The rubber band zooms only along the value axis; FillProcedureCharts resets the zoom after
  // each fill.
  SizeChart->setRubberBand(QChartView::HorizontalRubberBand);
  Tabs->addTab(SizeChart, QStringLiteral("Procedures (sizes)"));
  Tabs->addTab(BuildDetailsPage(), QStringLiteral("Procedures (details)"));

  RomText = new QPlainTextEdit;
  RomText->setReadOnly(true);
  RomText->setLineWrapMode(QPlainTextEdit::NoWrap);
  RomText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  // Tab stops are eight blank widths wide, so the tab-separated ROM columns line up in the fixed
  // font.
  RomText->setTabStopDistance(RomText->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 8);
  Tabs->addTab(RomText, QStringLiteral("ROM"));

  auto* ram = new QWidget;
  auto* ramLayout = new QHBoxLayout(ram);
  // Each call puts a titled table beside the previous one in the RAM page and returns it for
  // filling.
  auto makeTable = [&](const QString& title) {
    auto* box = new QVBoxLayout;
    box->addWidget(new QLabel(title));
    auto* table = new QTableWidget(0, 2);
    table->setHorizontalHeaderLabels({QStringLiteral("Address"), QStringLiteral("Register")});
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    box->addWidget(table);
    ramLayout->addLayout(box);
    return table;
  };
  SfrTable = makeTable(QStringLiteral("Special function registers (SFR)"));
  GprTable = makeTable(QStringLiteral("General purpose registers (GPR)"));
  Tabs->addTab(ram, QStringLiteral("RAM"));

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Tabs);
  resize(900, 600);
}

QWidget* StatisticsWindow::BuildDetailsPage() {
  auto* splitter = new QSplitter;
  Calls = new QTreeWidget;
  Calls->setHeaderHidden(true);
  Calls->setMinimumWidth(130);
  Calls->setMaximumWidth(270);
  // The menu appears on request at the click point. Its two actions are also added to the tree, so
  // Ctrl+E and Ctrl+L work while the tree has focus without the menu open.
  Calls->setContextMenuPolicy(Qt::CustomContextMenu);
  auto* menu = new QMenu(Calls);
  QAction* expand = menu->addAction(QStringLiteral("&Expand All"), Calls, &QTreeWidget::expandAll);
  expand->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  QAction* collapse = menu->addAction(QStringLiteral("&Collapse all"), Calls, &QTreeWidget::collapseAll);
  collapse->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
  Calls->addActions({expand, collapse});
  connect(Calls, &QWidget::customContextMenuRequested, this,
          [this, menu](const QPoint& at) { menu->exec(Calls->viewport()->mapToGlobal(at)); });
  // Every change of selection refills the details panel, including a change to no item.
  connect(Calls, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowDetails(item); });
  splitter->addWidget(Calls);

  auto* panel = new QWidget;
  auto* form = new QFormLayout(panel);
  for (const char* field : kDetailFields) {
    auto* edit = new QLineEdit;
    edit->setReadOnly(true);
    // The label doubles as the object name, so DetailText("Size:") finds the edit that shows the
    // size.
    edit->setObjectName(QString::fromLatin1(field));
    DetailFields.append(edit);
    form->addRow(QString::fromLatin1(field), edit);
  }
  splitter->addWidget(panel);
  // The details panel takes any extra width; the tree is held between 130 and 270 pixels.
  splitter->setStretchFactor(1, 1);
  return splitter;
}

QString StatisticsWindow::DetailText(const QString& field) const {
  for (QLineEdit* e : DetailFields) {
    if (e->objectName() == field) return e->text();
  }
  return {};
}

void StatisticsWindow::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Reloading on every show means reopening after a new build shows the new figures.
  Reload();
}

void StatisticsWindow::ClearPages() {
  // removeAllSeries deletes the series, but removeAxis only detaches an axis, so each axis is
  // deleted here. Without this step, every reload would stack another set of axes on the charts.
  for (QChartView* view : {RomChart, RamChart, LocationChart, SizeChart}) {
    view->chart()->removeAllSeries();
    for (QAbstractAxis* axis : view->chart()->axes()) {
      view->chart()->removeAxis(axis);
      delete axis;
    }
  }
  MemoryFigures->clear();
  Calls->clear();
  RomText->clear();
  SfrTable->setRowCount(0);
  GprTable->setRowCount(0);
  for (QLineEdit* e : DetailFields) e->clear();
}

bool StatisticsWindow::Reload() {
  // Clearing comes first so a failed load shows empty pages rather than the previous build.
  ClearPages();
  std::string error;
  if (!Stats.Load(DbgPath.toStdString(), DeviceName.toStdString(), error)) {
    Prompt.ShowMessage(TPromptIcon::Error, error);
    return false;
  }
  TMcuInfo map;
  // When the map cannot be read, SetMemorySizes is not called and RomSize and RamSize keep
  // whatever values they held.
  if (map.LoadFromFile((AppDir + "Defs/" + DeviceName + ".tlk").toStdString()))
    Stats.SetMemorySizes(map.LastRomAddress(), map.RamSize());
  FillMemoryCharts();
  FillProcedureCharts();
  FillCallTree();
  FillRomAndRam();
  return true;
}

void StatisticsWindow::FillMemoryCharts() {
  auto fill = [](QChartView* view, const QString& usedName, int64_t used, const QString& freeName, int64_t free) {
    // Free space is clamped at zero, so an overfull memory shows only the used bar.
    free = std::max<int64_t>(free, 0);
    qreal total = static_cast<qreal>(used + free);
    // With 300 used and 700 free, the total is 1000 and the used share is "30.0"; a total of 0
    // gives "0".
    auto share = [total](int64_t v) { return total > 0 ? QString::number(v * 100.0 / total, 'f', 1) : QString("0"); };
    // One set per bar, so each bar's mark can show its own share of the total.
    auto* usedSet = new QBarSet(usedName);
    *usedSet << static_cast<qreal>(used) << 0;
    usedSet->setColor(QColor(0xCC, 0x44, 0x33));
    auto* freeSet = new QBarSet(freeName);
    *freeSet << 0 << static_cast<qreal>(free);
    freeSet->setColor(QColor(0x33, 0x99, 0x55));
    for (QBarSet* set : {usedSet, freeSet}) set->setLabelColor(Qt::black);
    auto* series = new QStackedBarSeries;
    series->append(usedSet);
    series->append(freeSet);
    series->setBarWidth(0.6);
    series->setLabelsVisible(true);
    series->setLabelsPosition(QAbstractBarSeries::LabelsInsideBase);
    // The legend carries each bar's figure and share; the axis only names it.
    usedSet->setLabel(usedName + ": " + QString::number(used) + " (" + share(used) + "%)");
    freeSet->setLabel(freeName + ": " + QString::number(free) + " (" + share(free) + "%)");
    QChart* chart = view->chart();
    chart->legend()->setVisible(true);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->addSeries(series);
    auto* x = new QBarCategoryAxis;
    x->append({usedName, freeName});
    auto* y = new QValueAxis;
    // The range is at least 1, so an empty memory still draws a valid axis.
    y->setRange(0, total > 0 ? total : 1);
    y->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
    series->setLabelsVisible(false);
  };
  fill(RomChart, QStringLiteral("Used ROM"), Stats.UsedRom, QStringLiteral("Free ROM"), Stats.RomSize - Stats.UsedRom);
  fill(RamChart, QStringLiteral("Used RAM"), Stats.UsedRam, QStringLiteral("Free RAM"), Stats.RamSize - Stats.UsedRam);
  MemoryFigures->setText(QStringLiteral("ROM: %1 of %2 locations used    RAM: %3 of %4 locations used")
                             .arg(Stats.UsedRom)
                             .arg(Stats.RomSize)
                             .arg(Stats.UsedRam)
                             .arg(Stats.RamSize));
}

void StatisticsWindow::FillProcedureCharts() {
  // A Gantt chart: an invisible bar up to the first address, then the function's span.
  auto* offset = new QBarSet(QString());
  // The transparent offset set pushes each span out to its start. First 0x20 and Last 0x2F draw an
  // invisible bar of 32, then a visible one of 16.
  offset->setColor(Qt::transparent);
  offset->setBorderColor(Qt::transparent);
  auto* span = new QBarSet(QStringLiteral("ROM Address"));
  span->setColor(QColor(0x33, 0x99, 0x66));
  auto* sizes = new QBarSet(QStringLiteral("ROM locations"));
  sizes->setColor(QColor(0x33, 0x66, 0xCC));
  QStringList names;
  int32_t top = 0;
  for (const TProcedureSpan& p : Stats.Procedures) {
    *offset << p.First;
    *span << (p.Last - p.First + 1);
    *sizes << static_cast<qreal>(p.Size);
    // Names are decoded once; both charts share this list, so category i is procedure i in each.
    names << DecodeCp1252(p.Name);
    top = std::max(top, p.Last);
  }
  // Procedure names go on the left category axis and values along the bottom for both horizontal
  // charts.
  auto place = [&](QChartView* view, QAbstractBarSeries* series, const QString& valueTitle, qreal max) {
    QChart* chart = view->chart();
    chart->addSeries(series);
    auto* y = new QBarCategoryAxis;
    y->append(names);
    auto* x = new QValueAxis;
    x->setTitleText(valueTitle);
    x->setRange(0, max > 0 ? max : 1);
    x->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(y, Qt::AlignLeft);
    chart->addAxis(x, Qt::AlignBottom);
    series->attachAxis(x);
    series->attachAxis(y);
  };
  auto* gantt = new QHorizontalStackedBarSeries;
  gantt->append(offset);
  gantt->append(span);
  // top + 1 lets the bar that ends at the last address fit inside the axis.
  place(LocationChart, gantt, QStringLiteral("ROM Address"), top + 1);
  auto* bySize = new QHorizontalBarSeries;
  bySize->append(sizes);
  bySize->setLabelsVisible(true);
  qreal largest = 0;
  for (const TProcedureSpan& p : Stats.Procedures) largest = std::max<qreal>(largest, static_cast<qreal>(p.Size));
  // 15% headroom leaves room for the value labels beside the longest bar, e.g. 200 gives an axis
  // to 230.
  place(SizeChart, bySize, QStringLiteral("ROM locations"), largest * 1.15);
  // Resets any rubber-band zoom from the previous fill.
  SizeChart->chart()->zoomReset();
}

void StatisticsWindow::FillCallTree() {
  Stats.LoadCallTree(CallerTablePath.toStdString());
  QList<QTreeWidgetItem*> parents;
  for (const TCallNode& node : Stats.CallTree) {
    while (parents.size() > node.Level) parents.removeLast();
    QTreeWidgetItem* item = parents.isEmpty() ? new QTreeWidgetItem(Calls) : new QTreeWidgetItem(parents.last());
    item->setText(0, DecodeCp1252(node.Text));
    while (parents.size() < node.Level) parents.append(item);  // a line that skips a level hangs here
    // After a skip, e.g. level 0 then level 2, the level-2 item fills both slots 1 and 2, so a
    // following level-2 line hangs under it.
    parents.append(item);
  }
  Calls->expandAll();
  // The deepest level appears at once, before any item is selected.
  DetailFields.last()->setText(QString::number(Stats.MaxDepth));
}

void StatisticsWindow::ShowDetails(QTreeWidgetItem* item) {
  for (QLineEdit* e : DetailFields) e->clear();
  if (!item) return;
  // The item's text is encoded back to Windows-1252 so it compares equal to the raw record names.
  TFunctionDetails d = Stats.Details(EncodeCp1252(item->text(0)));
  // A name without a matching function begin leaves every field empty, as cleared above.
  if (!d.Found) return;
  DetailFields[0]->setText(DecodeCp1252(d.Unit));
  DetailFields[1]->setText(DecodeCp1252(d.ProcedureName));
  DetailFields[2]->setText(DecodeCp1252(d.RealName));
  // Decimal then hexadecimal, e.g. 300 gives "300    0x012C".
  DetailFields[4]->setText(QStringLiteral("%1    %2").arg(d.Start).arg(Hex4(d.Start)));
  DetailFields[5]->setText(QStringLiteral("%1    %2").arg(d.End).arg(Hex4(d.End)));
  DetailFields[6]->setText(QString::number(d.Size));
  DetailFields[7]->setText(QString::number(Stats.MaxDepth));
}

void StatisticsWindow::FillRomAndRam() {
  QStringList lines;
  for (const std::string& l : Stats.RomText) lines << DecodeCp1252(l);
  RomText->setPlainText(lines.join(u'\n'));
  auto fill = [](QTableWidget* table, const std::vector<TRegisterRow>& rows) {
    // The row count is set first, so each setItem below lands in an existing row; a shorter list
    // also drops leftover rows.
    table->setRowCount(static_cast<int>(rows.size()));
    for (int i = 0; i < table->rowCount(); ++i) {
      table->setItem(i, 0, new QTableWidgetItem(QString::fromStdString(rows[i].Address)));
      table->setItem(i, 1, new QTableWidgetItem(DecodeCp1252(rows[i].Name)));
    }
  };
  // SFR rows keep record order; GPR rows arrive already sorted by address.
  fill(SfrTable, Stats.Sfr);
  fill(GprTable, Stats.Gpr);
}

}  // namespace dedavi::ide
