#pragma once
// The device tool bar: the device list (recent first, a separator, all found), the clock in MHz
// and the build type of the open project. It reports the user's choices; the window carries
// them out.

#include <QToolBar>

#include <string>
#include <vector>

class QComboBox;
class QLineEdit;

namespace dedavi {
class TProjectInfo;
}

namespace dedavi::ide {

class DeviceToolBar : public QToolBar {
  Q_OBJECT

 public:
  explicit DeviceToolBar(QWidget* parent = nullptr);

  // The list and the device to show chosen (else the first after the separator).
  void SetDevices(const std::vector<std::string>& devices, const std::string& current);
  // The project's device, clock and build type; the boxes are off while building or without one.
  void ShowProject(const TProjectInfo& project, bool open, bool building);
  bool BuildTypeChoosable() const;

 signals:
  void deviceChosen(const QString& device);
  void clockEdited(const QString& text);
  void buildTypeChosen(int type);

 private:
  QComboBox* DeviceBox;
  QLineEdit* ClockBox;
  QComboBox* BuildTypeBox;
  // Set while the boxes are filled from the project, so no choice is reported back.
  bool Filling = false;
};

}  // namespace dedavi::ide
