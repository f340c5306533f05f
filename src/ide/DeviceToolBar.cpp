/*
 * Builds the device combo box, the clock field and the build type box, and turns the user's edits
 * into the deviceChosen, clockEdited and buildTypeChosen signals. SetDevices and ShowProject fill
 * the boxes from code while Filling is set, so that filling reports nothing back. ShowProject also
 * enables each box for the project and build state.
 */
#include "ide/DeviceToolBar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include "ide/DeviceCatalog.h"
#include "project/ProjectInfo.h"
#include "project/ProjectWizard.h"

namespace dedavi::ide {

DeviceToolBar::DeviceToolBar(QWidget* parent) : QToolBar(QStringLiteral("Device"), parent) {
  setObjectName(QStringLiteral("DeviceToolBar"));
  addWidget(new QLabel(QStringLiteral(" Device: "), this));
  DeviceBox = new QComboBox(this);
  DeviceBox->setObjectName(QStringLiteral("DeviceBox"));
  DeviceBox->setMinimumContentsLength(12);
  DeviceBox->setMaxVisibleItems(20);
  addWidget(DeviceBox);
  addWidget(new QLabel(QStringLiteral("  Clock (MHz): "), this));
  ClockBox = new QLineEdit(this);
  ClockBox->setObjectName(QStringLiteral("ClockBox"));
  ClockBox->setMaximumWidth(90);
  addWidget(ClockBox);
  addWidget(new QLabel(QStringLiteral("  Build Type: "), this));
  BuildTypeBox = new QComboBox(this);
  BuildTypeBox->setObjectName(QStringLiteral("BuildTypeBox"));
  BuildTypeBox->addItems({QStringLiteral("Release"), QStringLiteral("ICD debug")});
  addWidget(BuildTypeBox);

  // activated comes only from the user; the Filling check also stops a choice from being reported
  // while the list is being refilled.
  connect(DeviceBox, &QComboBox::activated, this, [this](int index) {
    if (Filling) return;
    QString device = DeviceBox->itemText(index);
    // The separator stands for the device below it.
    if (device == QLatin1String(kDeviceSeparator) && index + 1 < DeviceBox->count()) {
      // When the separator is the last item nothing follows it, and it is reported as chosen
      // unchanged.
      DeviceBox->setCurrentIndex(index + 1);
      device = DeviceBox->itemText(index + 1);
    }
    emit deviceChosen(device);
  });
  connect(ClockBox, &QLineEdit::editingFinished, this, [this] {
    if (!Filling) emit clockEdited(ClockBox->text());
  });
  connect(BuildTypeBox, &QComboBox::activated, this, [this](int index) {
    if (!Filling) emit buildTypeChosen(index);
  });
}

void DeviceToolBar::SetDevices(const std::vector<std::string>& devices, const std::string& current) {
  Filling = true;
  DeviceBox->clear();
  for (const std::string& d : devices) DeviceBox->addItem(QString::fromStdString(d));
  int at = DeviceBox->findText(QString::fromStdString(current));
  // A current device missing from the list selects index 1. For a list [separator, A, B] with no
  // recent devices that is A; a one-item list selects 0 and an empty box stays at -1.
  if (at < 0 && DeviceBox->count() > 0) at = DeviceBox->count() > 1 ? 1 : 0;
  DeviceBox->setCurrentIndex(at);
  Filling = false;
}

bool DeviceToolBar::BuildTypeChoosable() const { return BuildTypeBox->isEnabled(); }

void DeviceToolBar::ShowProject(const TProjectInfo& project, bool open, bool building) {
  Filling = true;
  if (open) {
    int at = DeviceBox->findText(QString::fromStdString(project.DeviceName));
    // A device missing from the list leaves the box's present choice.
    if (at >= 0) DeviceBox->setCurrentIndex(at);
    ClockBox->setText(QString::fromStdString(MainWindowClockText(project.DeviceClock)).trimmed());
    // Index 1 is "ICD debug", in the order the constructor added the items.
    BuildTypeBox->setCurrentIndex(project.BuildType == btIcdDebug ? 1 : 0);
  }
  // Clock and build type need an open project and no build; the device box needs only no build.
  ClockBox->setEnabled(open && !building);
  DeviceBox->setEnabled(!building);
  BuildTypeBox->setEnabled(open && !building);
  Filling = false;
}

}  // namespace dedavi::ide
