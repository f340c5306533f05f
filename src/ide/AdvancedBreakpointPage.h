#pragma once
// "Enhanced Breakpoints Page": edits the PIC18 hardware-breakpoint record, one group per slot,
// with only the slots the chip has shown. The record is written by "OK" and "Apply" only.

#include <QDialog>

#include <array>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;

namespace dedavi {
class TAdvancedBreakpoints18F;
struct TAdvancedBreakpointFields18F;
}  // namespace dedavi

namespace dedavi::ide {

class AdvancedBreakpointPage : public QDialog {
  Q_OBJECT

 public:
  explicit AdvancedBreakpointPage(QWidget* parent = nullptr);

  // The record the page edits; it must outlive the page or be unbound first.
  void Bind(TAdvancedBreakpoints18F* record) { Record = record; }
  // Slots beyond the chip's count are hidden and the page shrinks to the rest.
  void SetHardwareBreakpoints(int count);
  // Loads the record into the groups and shows the page.
  void Open();
  // Groups to record; the record is left alone when none is bound.
  void Store();
  // The groups as the record holds them.
  void Load();

  struct TGroup {
    QGroupBox* Box = nullptr;
    QCheckBox* ProgramBreak = nullptr;
    QLineEdit* ProgramAddress = nullptr;
    QCheckBox* FileBreak = nullptr;
    QLineEdit* FileAddress = nullptr;
    QRadioButton* ReadAccess = nullptr;
    QRadioButton* WriteAccess = nullptr;
    QCheckBox* Equal = nullptr;
    QLineEdit* Value = nullptr;
    QLineEdit* PassCount = nullptr;
  };
  const TGroup& Group(int index) const { return Groups[static_cast<size_t>(index)]; }
  QCheckBox* StackBreak() const { return Stack; }

 signals:
  // OK, Cancel or Apply: the breakpoints window lists the enabled breakpoints again.
  void recordChanged();

 private:
  TGroup MakeGroup(int index);
  void UpdateEnabling(TGroup& group);
  static TAdvancedBreakpointFields18F FieldsOf(const TGroup& group);

  TAdvancedBreakpoints18F* Record = nullptr;
  std::array<TGroup, 3> Groups;
  QCheckBox* Stack = nullptr;
  int Visible = 3;
};

}  // namespace dedavi::ide
