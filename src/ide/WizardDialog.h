#pragma once
// The "New Project" / "Edit Project" wizard: shows the core's wizard fields and writes every
// change back to them, so the rules (name, clock, options, flag schemes) live in one place.

#include <QDialog>

namespace dedavi {
class IUserPrompt;
class TProjectWizard;
}  // namespace dedavi

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace dedavi::ide {

class WizardDialog : public QDialog {
  Q_OBJECT

 public:
  WizardDialog(TProjectWizard& wizard, IUserPrompt& prompt, QWidget* parent = nullptr);

  // Fills the controls from the wizard; OK is accepted only once the wizard confirms.
  void Load();
  void accept() override;

  QLineEdit* NameBox() const { return Name; }
  QLineEdit* FolderBox() const { return Folder; }
  QComboBox* DeviceBox() const { return Device; }
  QLineEdit* ClockBox() const { return Clock; }
  QListWidget* FlagList() const { return Flags; }
  QComboBox* SchemeBox() const { return Scheme; }
  QPushButton* OkButton() const { return Ok; }

 private:
  void FillOptions();
  void UpdateOk();

  TProjectWizard& Wizard;
  IUserPrompt& Prompt;
  QLineEdit* Name;
  QLineEdit* Folder;
  QLineEdit* Description;
  QComboBox* Device;
  QLineEdit* Clock;
  QListWidget* Flags;
  QComboBox* Scheme;
  QPushButton* Ok;
  QPushButton* Browse;
  bool Filling = false;
};

}  // namespace dedavi::ide
