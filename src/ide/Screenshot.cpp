#include "ide/Screenshot.h"

#include <QApplication>
#include <QFileInfo>
#include <QPixmap>
#include <QTimer>

#include <cstdio>

#include "ide/BuildController.h"
#include "ide/CodeEditor.h"
#include "ide/DeviceCatalog.h"
#include "ide/EditorTabs.h"
#include "ide/MainWindow.h"
#include "ide/MessageWindow.h"
#include "project/UserPrompt.h"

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

}  // namespace

int RunScreenshot(const QString& imagePath, const QString& project) {
  ConsolePrompt prompt;
  MainWindow window(prompt);
  window.resize(1280, 800);
  window.show();
  window.Catalog()->WaitForSearch();
  Settle();
  int status = 0;
  if (!project.isEmpty()) {
    if (!window.OpenFile(project)) return 1;
    Settle();
    int result = window.BuildAndWait();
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
  }
  Settle();
  QPixmap shot = window.grab();
  if (!shot.save(imagePath)) {
    std::fprintf(stderr, "dedavi: cannot write %s\n", qPrintable(imagePath));
    status = 1;
  } else {
    std::fprintf(stdout, "%s\n", qPrintable(QFileInfo(imagePath).absoluteFilePath()));
  }
  window.Editors()->CloseAll();
  return status;
}

}  // namespace dedavi::ide
