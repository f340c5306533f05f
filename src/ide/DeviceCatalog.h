#pragma once
// The list of supported devices: the definition sources in "Defs/" found by a background search,
// recent devices first above a separator line.

#include <QObject>
#include <QStringList>

#include <atomic>
#include <string>
#include <vector>

namespace dedavi::ide {

inline constexpr const char* kDeviceSeparator = "--------------";

// Device name of a definition file ("p16f84a.c" gives P16F84A); empty for a file that is not one.
std::string DeviceNameOfFile(const std::string& path);
// Recent devices (most recent first), the separator, then every found device; no separator when
// nothing was found.
std::vector<std::string> ArrangeDeviceList(const std::vector<std::string>& found,
                                           const std::vector<std::string>& recent);

class DeviceCatalog : public QObject {
  Q_OBJECT

 public:
  explicit DeviceCatalog(QObject* parent = nullptr) : QObject(parent) {}
  ~DeviceCatalog() override;

  // Searches `defsFolder` (and its subfolders) on a worker thread. Each definition file is
  // reported on this object's thread as it is found, then `finished` follows.
  void StartSearch(const QString& defsFolder);
  bool IsSearching() const { return Searching; }
  // Blocks until the search has reported (start-up of a window that needs the list at once).
  void WaitForSearch();
  const std::vector<std::string>& Found() const { return Devices; }

 signals:
  // A ".c" file under the folder; `deviceFound` follows when it names a device.
  void fileFound(const QString& path);
  void deviceFound(const QString& name);
  void finished();

 private:
  std::vector<std::string> Devices;
  void Report(const QString& path);
  void Finish();

  bool Searching = false;
  std::atomic<bool> Stop{false};
  class QThread* Worker = nullptr;
};

}  // namespace dedavi::ide
