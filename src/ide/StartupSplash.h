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
  // Shows the loading line of a file (a file that names no device leaves the line as it is).
  void ShowLoading(const QString& path);
  const QString& Loading() const { return LoadingLine; }

 signals:
  void loadingShown(const QString& text);
  // The search has finished (at once when none is running).
  void done();

 protected:
  // The line is drawn here rather than by showMessage(), which processes events: a report
  // handled inside another would let the search finish before the earlier file is listed.
  void drawContents(QPainter* painter) override;

 private:
  static QPixmap Picture();
  QString LoadingLine;
};

}  // namespace dedavi::ide
