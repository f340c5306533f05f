#pragma once
// The tool commands of the main window: the terminal and the two converters are windows of
// their own that stay open beside the IDE; the EEPROM editor is modal and needs the open project.

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace dedavi {
class IUserPrompt;
struct TProjectInfo;
}  // namespace dedavi

namespace dedavi::tools {

class AsciiChart;
class SevenSegmentDecoder;
class TerminalWindow;

class ToolWindows : public QObject {
  Q_OBJECT

 public:
  ToolWindows(IUserPrompt& prompt, QWidget* window);
  ~ToolWindows() override;

  // Adds "USART Terminal", "EEPROM Editor", "Seven Segment Decoder" and "Ascii Chart".
  void FillMenu(QMenu& menu);
  // The open project, or null; the EEPROM editor is enabled only while there is one.
  std::function<TProjectInfo*()> OpenProject;
  void UpdateActions(bool projectOpen, bool building);

  TerminalWindow* ShowTerminal();
  SevenSegmentDecoder* ShowSevenSegmentDecoder();
  AsciiChart* ShowAsciiChart();
  // Runs the EEPROM editor on the open project; false when there is none.
  bool EditEeprom();

 signals:
  // The EEPROM editor closed: its "use" box may have changed the project.
  void projectEdited();

 private:
  IUserPrompt& Prompt;
  QWidget* Window;
  QAction* Eeprom = nullptr;
  QPointer<TerminalWindow> Terminal;
  QPointer<SevenSegmentDecoder> Decoder;
  QPointer<AsciiChart> Chart;
};

}  // namespace dedavi::tools
