#pragma once
// The splash shown at start-up while the device list is searched: it names each definition file
// as it is read and closes, with `done`, once the list is complete.

#include <QSplashScreen>

namespace dedavi::ide {

class DeviceCatalog;

class StartupSplash : public QSplashScreen {
  Q_OBJECT

 public:
  explicit StartupSplash(DeviceCatalog& catalog);

  // "Loading: " + the file name + "..." for a definition file; "" for one that names no device.
  static QString LoadingText(const QString& path);

 signals:
  // The search has finished (at once when none is running).
  void done();

 private:
  static QPixmap Picture();
};

}  // namespace dedavi::ide
