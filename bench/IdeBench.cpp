// The IDE's speed: start-up to a usable main window with every device listed, opening a
// 20,000-line source, a build from the IDE against `dedavic build` of the same project, a run
// to a breakpoint in the IDE against `dedavic sim` of the same program, and the watch window
// refreshing 500 variables at a stop.
// A plain program; runs on the offscreen platform unless a display is set.
//   bench_ide [repetitions]

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "QtBenchTiming.h"
#include "debug/AbstractDebugger.h"
#include "debug/RunController.h"
#include "ide/BreakpointsWindow.h"
#include "ide/DebugController.h"
#include "ide/DeviceCatalog.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/ToolController.h"
#include "ide/WatchWindow.h"
#include "project/Paths.h"
#include "project/UserPrompt.h"

using namespace dedavi;
using namespace dedavi::ide;
using dedavi::bench::Median;
using dedavi::bench::TimeMs;

namespace {

// Holds memory and 500 variables; never runs.
class MemoryOnly : public TAbstractDebuger {
 public:
  int ExecuteInstruction() override { return 0; }
  void JumpToInterrupt(int) override {}
  int Start() override { return 0; }
  int StepOver() override { return 0; }
  int StepInto() override { return 0; }
  int StepOut() override { return 0; }
  int RunPause() override { return 0; }
  int RunToCursor(const std::string&, int) override { return 0; }
};

// A counting loop of some 30 million cycles ending on line 7.
const char* const kLongRun =
    "unsigned long n;\n"
    "void main(void)\n"
    "{\n"
    "    n = 0;\n"
    "    while (n < 1000000)\n"
    "        n++;\n"
    "    PORTB = 1;\n"
    "    while (1)\n"
    "        ;\n"
    "}\n";

void RunBenchmarks(const QTemporaryDir& work, int repetitions) {
  // Run to a breakpoint: the IDE's chunked run loop against the command-line simulator.
  QProcess make;
  make.start(QStringLiteral(DEDAVI_CLI_PATH), {"new", work.filePath("Run.raz"), "--device", "P16F877A", "--clock", "20"});
  make.waitForFinished(-1);
  WriteFileText(work.filePath("Run.c").toStdString(), kLongRun);
  TDefaultAnswerPrompt prompt;
  MainWindow window(prompt);
  window.OpenFile(work.filePath("Run.raz"));
  if (window.BuildAndWait() != 0) {
    std::printf("run to a breakpoint: the program did not build\n");
    return;
  }
  DebugController& debug = *window.Debugging();
  debug.ToggleBreakpoint(work.filePath("Run.c"), 7);
  std::vector<double> ideRates, cliRates;
  for (int r = 0; r < repetitions; ++r) {
    debug.Start();
    TAbstractDebuger& sim = *debug.Run().Debugger();
    const uint64_t before = sim.Cycles;
    const double ms = TimeMs([&] { window.Action(QStringLiteral("actPauseDebugger"))->trigger(); });
    ideRates.push_back(static_cast<double>(sim.Cycles - before) / ms / 1000.0);
    debug.Stop();

    QProcess cli;
    cli.setWorkingDirectory(work.path());
    double cliMs = TimeMs([&] {
      cli.start(QStringLiteral(DEDAVI_CLI_PATH), {"sim", "Run.raz", "--cycles", "100000000", "--break", "Run.c:7", "--run"});
      cli.waitForFinished(-1);
    });
    double cycles = 0;
    for (const QString& line : QString::fromUtf8(cli.readAllStandardOutput()).split('\n'))
      if (line.startsWith(QLatin1String("cycles\t"))) cycles = line.section('\t', 1, 1).toDouble();
    cliRates.push_back(cycles / cliMs / 1000.0);
  }
  std::printf("run to a breakpoint in the IDE:                %8.1f Mcycles/s\n", Median(ideRates));
  std::printf("dedavic sim of the same program:               %8.1f Mcycles/s (process start included)\n",
              Median(cliRates));
  std::printf("IDE / dedavic:                                 %8.2f (target >= 0.80)\n",
              Median(ideRates) / Median(cliRates));

  // The watch window at a stop with 500 variables of every width in it.
  MemoryOnly memory;
  for (int i = 0; i < 500; ++i) {
    auto w = std::make_unique<TWatchClass>();
    w->Name = "v" + std::to_string(i);
    w->Key = "_" + w->Name;
    w->Address = w->RawAddress = 0x20 + 4 * i;
    w->Size = i % 3 == 0 ? 1 : i % 3 == 1 ? 2 : 4;
    memory.Variables[w->Key] = std::move(w);
  }
  WatchWindow watch(prompt);
  watch.resize(500, 800);
  watch.show();
  watch.Bind(&memory);
  watch.AddAll();
  QApplication::processEvents();
  std::vector<double> refresh;
  for (int r = 0; r < std::max(repetitions, 5); ++r) {
    for (size_t a = 0; a < 2100; ++a) memory.SetRam(static_cast<uint32_t>(0x20 + a), static_cast<uint32_t>(a + r));
    refresh.push_back(TimeMs([&] {
      watch.Refresh();
      QApplication::processEvents();  // the repaint belongs to the refresh
    }));
    memory.ClearChanged();
  }
  std::printf("watch window, 500 variables refreshed:         %8.1f ms (target < 50)\n", Median(refresh));
}

}  // namespace

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("DISPLAY") && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  QTemporaryDir user;
  qputenv("DEDAVI_USER_DIR", user.path().toLocal8Bit());
  QTemporaryDir work;
  const QString examples = QStringLiteral(DEDAVI_EXAMPLES);
  QFile::copy(examples + "/blink/Blink.c", work.filePath("Blink.c"));
  QFile::copy(examples + "/blink/Blink.raz", work.filePath("Blink.raz"));

  std::string big;
  for (int i = 0; i < 20000; ++i) big += "unsigned char v" + std::to_string(i) + " = " + std::to_string(i % 256) + ";  // line\r\n";
  WriteFileText(work.filePath("big.c").toStdString(), big);

  std::vector<double> startup, open, ideBuild, cliBuild;
  size_t devices = 0;
  for (int r = 0; r < repetitions; ++r) {
    TDefaultAnswerPrompt prompt;
    MainWindow* window = nullptr;
    startup.push_back(TimeMs([&] {
      // As the program starts: the splash while the devices are listed, then the window.
      window = new MainWindow(prompt);
      window->Tools()->Prefs.RestoreLastProject = false;
      window->StartUp({});
      while (!window->isVisible()) QApplication::processEvents(QEventLoop::AllEvents, 5);
      QApplication::processEvents();
    }));
    devices = window->Catalog()->Found().size();
    open.push_back(TimeMs([&] {
      window->Editors()->Open(work.filePath("big.c"));
      QApplication::processEvents();
    }));
    window->Editors()->CloseAll();
    window->OpenFile(work.filePath("Blink.raz"));
    window->BuildAndWait();  // the first build compiles the device definition
    ideBuild.push_back(TimeMs([&] { window->BuildAndWait(); }));
    cliBuild.push_back(TimeMs([&] {
      QProcess cli;
      cli.setStandardOutputFile(QProcess::nullDevice());
      cli.setStandardErrorFile(QProcess::nullDevice());
      cli.start(QStringLiteral(DEDAVI_CLI_PATH), {QStringLiteral("build"), work.filePath("Blink.raz")});
      cli.waitForFinished(-1);
    }));
    delete window;
  }
  std::printf("start-up to a usable window, %zu devices listed: %8.1f ms (target < 1000)\n", devices, Median(startup));
  std::printf("opening a 20,000-line source:                  %8.1f ms\n", Median(open));
  std::printf("build of examples/blink from the IDE:          %8.1f ms\n", Median(ideBuild));
  std::printf("dedavic build of the same project:             %8.1f ms (process start included)\n", Median(cliBuild));
  std::printf("IDE / dedavic:                                 %8.2f (target <= 1.10)\n", Median(ideBuild) / Median(cliBuild));
  RunBenchmarks(work, repetitions);
  return 0;
}
