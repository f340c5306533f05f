/*
 * Shows a painted splash picture with a loading line along its bottom edge. Each fileFound report
 * from the catalog goes through LoadingText, which keeps only files whose name yields a device.
 * The kept line is stored, announced with loadingShown and repainted by drawContents. The
 * catalog's finished signal closes the splash and emits done; when no search runs at construction,
 * a zero-delay timer does the same.
 */
#include "ide/StartupSplash.h"

#include <QFileInfo>
#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "ide/DeviceCatalog.h"

namespace dedavi::ide {

StartupSplash::StartupSplash(DeviceCatalog& catalog) : QSplashScreen(Picture()) {
  setObjectName(QStringLiteral("StartupSplash"));
  // Connected to ShowLoading, so the bottom line follows the catalog's reports one file at a time.
  connect(&catalog, &DeviceCatalog::fileFound, this, &StartupSplash::ShowLoading);
  connect(&catalog, &DeviceCatalog::finished, this, [this] {
    close();
    emit done();
  });
  // Queued, so a caller connects to `done` before it comes.
  if (!catalog.IsSearching()) QTimer::singleShot(0, this, [this] {
      close();
      emit done();
    });
}

QString StartupSplash::LoadingText(const QString& path) {
  // A path whose file name yields no device gives an empty string, which ShowLoading ignores. A
  // path ending in P16F877A.c that names a device gives "Loading: P16F877A.c...".
  if (DeviceNameOfFile(path.toStdString()).empty()) return {};
  return QStringLiteral("Loading: ") + QFileInfo(path).fileName() + QStringLiteral("...");
}

void StartupSplash::ShowLoading(const QString& path) {
  QString text = LoadingText(path);
  if (text.isEmpty()) return;
  LoadingLine = text;
  emit loadingShown(text);
  // update() only schedules a repaint, so no events are processed inside this handler.
  update();
}

void StartupSplash::drawContents(QPainter* painter) {
  painter->setPen(Qt::white);
  // Drawn 8 pixels in from each side and 6 above the bottom edge, in white over the dark gradient.
  painter->drawText(rect().adjusted(8, 0, -8, -6), Qt::AlignLeft | Qt::AlignBottom, LoadingLine);
}

QPixmap StartupSplash::Picture() {
  QPixmap picture(420, 220);
  QPainter p(&picture);
  // The gradient runs from top to bottom, from lighter blue to near black, behind the title and
  // subtitle.
  QLinearGradient sky(0, 0, 0, picture.height());
  sky.setColorAt(0, QColor(0x1C, 0x3F, 0x6E));
  sky.setColorAt(1, QColor(0x0B, 0x1A, 0x30));
  p.fillRect(picture.rect(), sky);
  QFont title = p.font();
  title.setPointSize(30);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(24, 40, 380, 60), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("DedavI"));
  QFont line = p.font();
  line.setPointSize(10);
  line.setBold(false);
  p.setFont(line);
  p.setPen(QColor(0xC8, 0xD8, 0xF0));
  p.drawText(QRect(26, 100, 380, 24), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("C compiler, linker and simulators for PIC16 and PIC18"));
  return picture;
}

}  // namespace dedavi::ide
