#pragma once
// "Loading Definition Files...": the small window shown while the in-circuit debugger's device
// database is read at start-up, naming each family as its file is read.

#include <QDialog>

#include <string>

class QLabel;
class QProgressBar;

namespace dedavi {
class IUserPrompt;
class TDeviceDatabase;
}  // namespace dedavi

namespace dedavi::ide {

class DeviceDatabaseLoadingWindow : public QDialog {
  Q_OBJECT

 public:
  explicit DeviceDatabaseLoadingWindow(QWidget* parent = nullptr);

  // Shows the window, loads every family file of `defsFolder` into `database` and closes again.
  // False, after the error box, when no family could be loaded.
  bool Load(TDeviceDatabase& database, const std::string& defsFolder, IUserPrompt& prompt);

  // How long the window stays up before and after reading, so that it is seen at all.
  int PauseMs = 250;

  QLabel* FamilyLabel() const { return Family; }
  QProgressBar* Progress() const { return Bar; }

 signals:
  void familyShown(const QString& text);

 private:
  void Pause() const;

  QLabel* Family = nullptr;
  QProgressBar* Bar = nullptr;
};

}  // namespace dedavi::ide
