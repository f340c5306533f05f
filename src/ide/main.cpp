// dedavi: the desktop IDE.
//   dedavi [FILE...]                      opens projects (.raz) and sources
//   dedavi --screenshot FILE.png [PROJECT] builds the project and writes what the window shows

#include <QApplication>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

#include "ide/DialogPrompt.h"
#include "ide/MainWindow.h"
#include "ide/Screenshot.h"
#include "ide/SingleInstance.h"

int main(int argc, char** argv) {
  using namespace dedavi::ide;
  bool screenshot = argc > 1 && std::string(argv[1]) == "--screenshot";
  // Off screen when there is no display to draw on.
  if (screenshot && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY") && !std::getenv("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("DedavI"));
  QApplication::setApplicationDisplayName(QStringLiteral("DedavI"));
  QStringList args = QApplication::arguments().mid(1);

  if (screenshot) {
    if (args.size() < 2 || args.size() > 3) {
      std::fprintf(stderr, "usage: dedavi --screenshot FILE.png [PROJECT]\n");
      return 2;
    }
    return RunScreenshot(args[1], args.size() == 3 ? args[2] : QString());
  }

  SingleInstance instance;
  if (instance.HandOver(args)) return 0;
  DialogPrompt prompt;
  MainWindow window(prompt);
  prompt.SetParent(&window);
  instance.Listen();
  QObject::connect(&instance, &SingleInstance::argumentsReceived, &window,
                   [&window](const QStringList& received) { window.OpenArguments(received, false); });
  window.StartUp(args);
  return app.exec();
}
