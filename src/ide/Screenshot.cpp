#include "ide/Screenshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

#include "ide/AdvancedBreakpointPage.h"
#include "icd/AdvancedBreakpoints18F.h"
#include "ide/BuildController.h"
#include "ide/CodeEditor.h"
#include "ide/DebugController.h"
#include "ide/DeviceCatalog.h"
#include "ide/DeviceDatabaseLoadingWindow.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/MessageWindow.h"
#include "ide/PreferencesDialog.h"
#include "ide/ProjectController.h"
#include "ide/StartupSplash.h"
#include "ide/StatisticsWindow.h"
#include <QTabWidget>
#include <QTreeWidget>
#include "debug/AbstractDebugger.h"
#include "ide/WatchWindow.h"
#include "project/UserPrompt.h"
#include "tools/ToolScreenshots.h"

namespace dedavi::ide {
namespace {

// Nobody answers: every box is written to stderr and questions take their default.
class ConsolePrompt : public IUserPrompt {
 public:
  void ShowMessage(TPromptIcon, const std::string& text) override {
    std::fprintf(stderr, "dedavi: %s\n", text.c_str());
  }
  TPromptAnswer Ask(const std::string& text, TPromptButtons, TPromptAnswer def, const std::string&) override {
    std::fprintf(stderr, "dedavi: %s (answered by default)\n", text.c_str());
    return def;
  }
};

void Settle() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

// Stopped at a breakpoint in the main loop with the watch, RAM and stopwatch windows open. True
// when the image could not be written.
bool ShootDebugging(MainWindow& window, const QString& file) {
  CodeEditor* e = window.Editors()->Current();
  if (!e) return false;
  DebugController& debug = *window.Debugging();
  int from = 1;
  for (int l = 0; l < e->lines(); ++l) {
    if (e->text(l).contains(QStringLiteral("void main"))) from = l + 1;
    if (from > 1 && e->text(l).contains(QStringLiteral("while"))) {
      from = l + 2;
      break;
    }
  }
  const QSet<int> code = debug.CodeLinesOf(e->FileName());
  int line = 0;
  for (int l = from; l <= e->lines() && line == 0; ++l)
    if (code.contains(l)) line = l;
  if (line == 0 || !debug.Start()) return false;
  debug.ToggleBreakpoint(e->FileName(), line);
  // A program that never reaches the line still shows where it is after a while.
  TAbstractDebuger& d = *debug.Run().Debugger();
  d.CycleLimit = d.Cycles + 20'000'000;
  debug.Execute(TDebugCommand::RunPause);
  debug.Execute(TDebugCommand::RunPause);
  // The program's own variables; the registers and the run-time's helpers would crowd them out.
  for (const auto& [key, w] : d.Variables) {
    const QString name = QString::fromStdString(w->Name);
    if (!name.startsWith('?') && !name.startsWith('_') && name != name.toUpper())
      debug.Watch()->AddWatch(QString::fromStdString(key));
  }
  Settle();
  if (!window.grab().save(file)) return true;
  std::fprintf(stdout, "%s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
  return false;
}

}  // namespace

int RunScreenshot(const QString& imagePath, const QString& project) {
  ConsolePrompt prompt;
  MainWindow window(prompt);
  window.resize(1280, 800);
  QFileInfo info(imagePath);
  const QString base = info.path() + "/" + info.completeBaseName();
  {
    // The splash as start-up shows it while the definition files are read.
    StartupSplash splash(*window.Catalog());
    splash.show();
    splash.ShowLoading(QStringLiteral("P16F877A.c"));
    Settle();
    splash.grab().save(base + "-splash." + info.suffix());
  }
  window.show();
  window.Catalog()->WaitForSearch();
  Settle();
  int status = 0;
  int result = 1;
  if (!project.isEmpty()) {
    if (!window.OpenFile(project)) return 1;
    Settle();
    result = window.BuildAndWait();
    Settle();
    std::fprintf(stderr, "dedavi: build %s\n", result == 0 ? "succeeded" : "failed");
    // Show the main function's neighbourhood rather than the file's first lines.
    if (CodeEditor* e = window.Editors()->Current()) {
      int line = 1;
      for (int l = 0; l < e->lines(); ++l) {
        if (e->text(l).contains(QStringLiteral("void main"))) {
          line = l + 1;
          break;
        }
      }
      e->GoToLine(line);
    }
    // A failed build shows where its first error is, as a double-click on it would.
    for (int row = 0; result != 0 && row < window.Messages()->RowCount(); ++row) {
      if (window.Messages()->RowAt(row).Kind == 0 && window.Messages()->RowAt(row).Line > 0) {
        window.ActivateMessage(row);
        break;
      }
    }
  }
  Settle();
  QPixmap shot = window.grab();
  if (!shot.save(imagePath)) {
    std::fprintf(stderr, "dedavi: cannot write %s\n", qPrintable(imagePath));
    status = 1;
  } else {
    std::fprintf(stdout, "%s\n", qPrintable(QFileInfo(imagePath).absoluteFilePath()));
  }
  if (status == 0 && result == 0) {
    // The statistics window, one image per page worth looking at.
    StatisticsWindow stats(prompt);
    window.PrepareStatistics(stats);
    stats.resize(1000, 640);
    stats.show();
    Settle();
    const std::pair<int, const char*> pages[] = {{0, "-statistics"}, {2, "-procedures"}, {3, "-calltree"}};
    for (auto [page, suffix] : pages) {
      stats.Pages()->setCurrentIndex(page);
      if (page == 3 && stats.CallTree()->topLevelItemCount() > 0) {
        stats.CallTree()->setCurrentItem(stats.CallTree()->topLevelItem(0));
      }
      Settle();
      QString file = base + suffix + "." + info.suffix();
      if (stats.grab().save(file)) {
        std::fprintf(stdout, "%s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
      } else {
        status = 1;
      }
    }
    stats.hide();
  }
  {
    // The preferences, on the pages worth a look.
    PreferencesDialog prefs(window.CurrentPreferences(), prompt);
    prefs.resize(760, 560);
    prefs.show();
    auto* pages = prefs.findChild<QTabWidget*>();
    for (const char* page : {"Colors", "Tools"}) {
      for (int i = 0; pages && i < pages->count(); ++i) {
        if (pages->tabText(i) == QLatin1String(page)) pages->setCurrentIndex(i);
      }
      Settle();
      QString file = base + "-preferences-" + QString::fromLatin1(page).toLower() + "." + info.suffix();
      if (prefs.grab().save(file)) std::fprintf(stdout, "%s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
    }
    prefs.hide();
  }
  {
    // The in-circuit windows: the enhanced breakpoint page with a register break set, and the
    // device database's loading window part way.
    auto save = [&](QWidget& w, const char* name) {
      Settle();
      const QString file = base + "-" + QString::fromLatin1(name) + "." + info.suffix();
      if (w.grab().save(file)) std::fprintf(stdout, "%s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
      w.hide();
    };
    TAdvancedBreakpoints18F record;
    record.Breakpoints[0] = {true, true, 0x1FFFFE, 0x2A5, 0, false, true, 0};
    record.Breakpoints[1] = {true, false, 0x1234, 0, 0, false, false, 4};
    AdvancedBreakpointPage page;
    page.Bind(&record);
    page.SetHardwareBreakpoints(3);
    page.Open();
    save(page, "advanced-breakpoints");
    DeviceDatabaseLoadingWindow loading;
    loading.FamilyLabel()->setText(QStringLiteral("Device Family: 18F"));
    loading.Progress()->setRange(0, 100);
    loading.Progress()->setValue(60);
    loading.show();
    save(loading, "loading-definitions");
  }
  if (status == 0 && result == 0 && ShootDebugging(window, base + "-debug." + info.suffix())) status = 1;
  TProjectInfo* opened = project.isEmpty() ? nullptr : &window.Projects()->Project();
  if (!tools::ShootToolWindows(base, info.suffix(), opened, prompt)) status = 1;
  window.Debugging()->Stop();
  window.Editors()->CloseAll();
  return status;
}

}  // namespace dedavi::ide
