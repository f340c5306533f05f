/*
 * A small dialog with a family label and a progress bar. Load shows the dialog and waits PauseMs
 * so it is painted, then reads the database. Each progress callback updates the label and bar and
 * runs pending events. Load then waits again, closes the dialog and, when loading failed, shows
 * one error box listing the database's problems.
 */
#include "ide/DeviceDatabaseLoadingWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "icd/DeviceDatabase.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {

inline constexpr const char* kNoDefinitionFiles = "Can't load Microchip Definition files!";

DeviceDatabaseLoadingWindow::DeviceDatabaseLoadingWindow(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmDevFiles"));
  setWindowTitle(QStringLiteral("Loading Definition Files..."));
  auto* layout = new QVBoxLayout(this);
  Family = new QLabel(QStringLiteral("Device Family:"), this);
  Family->setObjectName(QStringLiteral("lbFamily"));
  Bar = new QProgressBar(this);
  Bar->setObjectName(QStringLiteral("pbLoading"));
  // Range 0 to 1 at 0 shows an empty bar until the first family is reported.
  Bar->setRange(0, 1);
  Bar->setValue(0);
  layout->addWidget(Family);
  layout->addWidget(Bar);
  setMinimumWidth(320);
}

void DeviceDatabaseLoadingWindow::Pause() const {
  QElapsedTimer clock;
  clock.start();
  // do-while runs the events at least once, even when PauseMs is 0.
  do QApplication::processEvents(QEventLoop::AllEvents, 20);
  while (clock.elapsed() < PauseMs);
}

bool DeviceDatabaseLoadingWindow::Load(TDeviceDatabase& database, const std::string& defsFolder, IUserPrompt& prompt) {
  show();
  Pause();
  const bool loaded = database.Load(defsFolder, {}, {}, [this](const std::string& family, size_t entries) {
    const QString text = family.empty() ? QStringLiteral("Device Family:")
                                        : QStringLiteral("Device Family: ") + QString::fromStdString(family);
    Family->setText(text);
    // The maximum is at least 1, so the range is never 0 to 0. With entries 40 the range is 0 to
    // 40 at 40, a full bar.
    Bar->setRange(0, static_cast<int>(std::max<size_t>(entries, 1)));
    Bar->setValue(static_cast<int>(entries));
    emit familyShown(text);
    // Loading runs on this thread, so without this the label and bar would not repaint until it
    // ends.
    QApplication::processEvents();
  });
  Pause();
  close();
  if (!loaded) {
    std::string text = kNoDefinitionFiles;
    // Each problem goes on its own line under the fixed message.
    for (const std::string& problem : database.Problems()) text += "\n" + problem;
    prompt.ShowMessage(TPromptIcon::Error, text);
  }
  return loaded;
}

}  // namespace dedavi::ide
