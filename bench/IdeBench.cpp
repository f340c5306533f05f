// The IDE's speed: start-up to a usable main window with every device listed, opening a
// 20,000-line source, and a build from the IDE against `dedavic build` of the same project.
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

#include "ide/DeviceCatalog.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/ToolController.h"
#include "project/Paths.h"
#include "project/UserPrompt.h"

using namespace dedavi;
using namespace dedavi::ide;

namespace {

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double TimeMs(const std::function<void()>& work) {
  QElapsedTimer timer;
  timer.start();
  work();
  return static_cast<double>(timer.nsecsElapsed()) / 1e6;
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
  return 0;
}
