#pragma once
// "Statistics": what the last successful build produced, page by page: memory usage charts,
// functions by location and by size, function details from the call tree, the ROM code and the
// RAM registers.

#include <QDialog>

#include "ide/StatisticsData.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QChartView;

namespace dedavi {
class IUserPrompt;
}

namespace dedavi::ide {

class StatisticsWindow : public QDialog {
  Q_OBJECT

 public:
  StatisticsWindow(IUserPrompt& prompt, QWidget* parent = nullptr);

  // Set before showing (the main window's "View Statistics").
  QString DbgPath;
  QString DeviceName;
  QString CallerTablePath;
  QString AppDir;

  // Reloads everything; false when the debug information could not be loaded (the user was told).
  bool Reload();
  const StatisticsData& Data() const { return Stats; }
  QTabWidget* Pages() const { return Tabs; }
  QTreeWidget* CallTree() const { return Calls; }
  QString DetailText(const QString& field) const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void ClearPages();
  void FillMemoryCharts();
  void FillProcedureCharts();
  void FillCallTree();
  void FillRomAndRam();
  void ShowDetails(QTreeWidgetItem* item);
  QWidget* BuildDetailsPage();

  IUserPrompt& Prompt;
  StatisticsData Stats;
  QTabWidget* Tabs;
  QChartView* RomChart;
  QChartView* RamChart;
  QLabel* MemoryFigures;
  QChartView* LocationChart;
  QChartView* SizeChart;
  QTreeWidget* Calls;
  QList<QLineEdit*> DetailFields;
  QPlainTextEdit* RomText;
  QTableWidget* SfrTable;
  QTableWidget* GprTable;
};

}  // namespace dedavi::ide
