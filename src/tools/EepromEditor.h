#pragma once
// "EEprom Dump": the project's 256 bytes of initial data EEPROM as a hexadecimal grid, kept in
// the .eed file beside the project file; with "Use this EEPROM  definition" ticked the next build
// writes them into the HEX file.

#include <QDialog>

#include <cstdint>
#include <string>
#include <vector>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace dedavi {
class IUserPrompt;
struct TProjectInfo;
}  // namespace dedavi

namespace dedavi::tools {

class EepromEditor : public QDialog {
  Q_OBJECT

 public:
  static constexpr const char* kSettingsSection = "Form_EEPROM";

  // `project` gives the .eed name and the use flag, and gets the flag back when the window closes.
  EepromEditor(TProjectInfo& project, IUserPrompt& prompt, QWidget* parent = nullptr);

  // Reads the .eed file into the grid and the image; a bad file gives a message and all 0xFF.
  void Load();
  // Writes the .eed file (when the flag is set or a byte was edited) and "EEPROM_USED".
  void Store();

  const std::vector<uint8_t>& Image() const { return Bytes; }
  QTableWidget* Grid() const { return Table; }
  QLineEdit* EditField() const { return Edit; }
  QCheckBox* UseBox() const { return Use; }
  QString AddressText() const;
  // Every way of closing (Escape, the window's close button) stores first.
  void done(int result) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void FillGrid();
  void CellChosen(int row, int column);
  void EditChanged(const QString& text);
  void EnterPressed();

  TProjectInfo& Project;
  IUserPrompt& Prompt;
  std::vector<uint8_t> Bytes;
  QTableWidget* Table;
  QLineEdit* Edit;
  QLabel* Address;
  QLabel* SizeTitle;
  QCheckBox* Use;
  bool Edited = false;
  bool LoadFailed = false;
  bool Copying = false;  // a cell's text is being put into the field, not typed
};

}  // namespace dedavi::tools
