/*
 * Walks a folder tree on a worker thread for files ending in ".c" or ".C" and posts each path back
 * to this object's own thread with queued calls. There Report turns the path into a device name
 * and collects it, and Finish sorts the names, drops repeats and clears the searching flag. The
 * worker reads only the folder it was given and the Stop flag, which the destructor sets before
 * joining the thread. ArrangeDeviceList then builds the shown list from the collected names and
 * the recent ones.
 */
#include "ide/DeviceCatalog.h"

#include <QDirIterator>
#include <QEventLoop>
#include <QThread>

#include <algorithm>

#include "project/Paths.h"
#include "project/TextUtil.h"

namespace dedavi::ide {

std::string DeviceNameOfFile(const std::string& path) {
  std::string name = ExtractFileName(path);
  if (!SameText(ExtractFileExt(name), ".c")) return {};
  // Definition helpers beside the devices ("...def...") are no devices.
  if (LowerCase(name).find("def") != std::string::npos) return {};
  // Only the part before the first dot is kept and upper-cased, so "p16f84a.c" gives P16F84A.
  return UpperCase(name.substr(0, name.find('.')));
}

std::vector<std::string> ArrangeDeviceList(const std::vector<std::string>& found,
                                           const std::vector<std::string>& recent) {
  std::vector<std::string> list;
  if (found.empty()) return list;
  for (const std::string& device : recent) {
    // A recent device is listed only when the found list holds it by SameText. It is upper-cased,
    // so it also appears again below the separator.
    bool known = std::any_of(found.begin(), found.end(), [&](const std::string& f) { return SameText(f, device); });
    if (known) list.push_back(UpperCase(device));
  }
  list.push_back(kDeviceSeparator);
  list.insert(list.end(), found.begin(), found.end());
  return list;
}

DeviceCatalog::~DeviceCatalog() {
  if (Worker) {
    // Set before the wait so the walk stops at its next file instead of finishing the tree.
    Stop = true;
    Worker->wait();
    delete Worker;
  }
}

void DeviceCatalog::StartSearch(const QString& defsFolder) {
  if (Searching) return;
  Searching = true;
  Devices.clear();
  // Reports and Finish reach this object through Qt::QueuedConnection, so Devices and Searching
  // change only on this object's thread.
  Worker = QThread::create([this, defsFolder] {
    QDirIterator it(defsFolder, {QStringLiteral("*.c"), QStringLiteral("*.C")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext() && !Stop) {
      QString file = it.next();
      QMetaObject::invokeMethod(this, [this, file] { Report(file); }, Qt::QueuedConnection);
    }
    // Posted after the last report, so queued order delivers every Report before Finish.
    QMetaObject::invokeMethod(this, [this] { Finish(); }, Qt::QueuedConnection);
  });
  Worker->start();
}

void DeviceCatalog::Report(const QString& path) {
  emit fileFound(path);
  std::string name = DeviceNameOfFile(path.toStdString());
  if (name.empty()) return;
  Devices.push_back(name);
  emit deviceFound(QString::fromStdString(name));
}

void DeviceCatalog::Finish() {
  // The walk's order is the file system's; the list is alphabetical.
  std::sort(Devices.begin(), Devices.end());
  // unique works only on neighbours, which is why it follows the sort; a device found in two
  // subfolders is listed once.
  Devices.erase(std::unique(Devices.begin(), Devices.end()), Devices.end());
  Searching = false;
  emit finished();
}

void DeviceCatalog::WaitForSearch() {
  if (!Searching) return;
  QEventLoop loop;
  connect(this, &DeviceCatalog::finished, &loop, &QEventLoop::quit);
  // The local loop runs the queued reports and Finish; the finished signal quits it.
  if (Searching) loop.exec();
}

}  // namespace dedavi::ide
