/*
 * Creates the tool windows on demand and binds them to menu actions. FillMenu adds four actions
 * whose triggered signals call the Show functions or EditEeprom. Each Show function creates its
 * window once, as a child of the main window, and brings it to the front. The window is kept in a
 * QPointer, so one that was destroyed is created again on the next call. EditEeprom asks the
 * OpenProject callback for the project each time, runs the editor modally and then emits
 * projectEdited. UpdateActions has an effect only after FillMenu has stored the EEPROM action.
 */
#include "tools/ToolWindows.h"

#include <QAction>
#include <QMenu>

#include "project/ProjectInfo.h"
#include "tools/AsciiChart.h"
#include "tools/EepromEditor.h"
#include "tools/SevenSegmentDecoder.h"
#include "tools/TerminalWindow.h"

namespace dedavi::tools {
namespace {

template <typename W>
void Raise(W* w) {
  w->show();
  w->raise();
  w->activateWindow();
}

}  // namespace

// The windows are children of the main window, so they go with it and do not keep the program
// running after it closed.
ToolWindows::ToolWindows(IUserPrompt& prompt, QWidget* window) : QObject(window), Prompt(prompt), Window(window) {}

ToolWindows::~ToolWindows() = default;

void ToolWindows::FillMenu(QMenu& menu) {
  auto add = [&](const char* name, const QString& caption) {
    QAction* a = menu.addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
  };
  connect(add("actTerminal", QStringLiteral("USART &Terminal")), &QAction::triggered, this, [this] { ShowTerminal(); });
  Eeprom = add("actEepromEditor", QStringLiteral("&EEPROM Editor"));
  connect(Eeprom, &QAction::triggered, this, [this] { EditEeprom(); });
  connect(add("actSevenSegment", QStringLiteral("Seven &Segment Decoder")), &QAction::triggered, this,
          [this] { ShowSevenSegmentDecoder(); });
  connect(add("actAsciiChart", QStringLiteral("&Ascii Chart")), &QAction::triggered, this, [this] { ShowAsciiChart(); });
}

void ToolWindows::UpdateActions(bool projectOpen, bool building) {
  if (Eeprom) Eeprom->setEnabled(projectOpen && !building);
}

TerminalWindow* ToolWindows::ShowTerminal() {
  if (!Terminal) Terminal = new TerminalWindow(Prompt, Window);
  Raise(Terminal.data());
  return Terminal;
}

SevenSegmentDecoder* ToolWindows::ShowSevenSegmentDecoder() {
  if (!Decoder) Decoder = new SevenSegmentDecoder(Window);
  Raise(Decoder.data());
  return Decoder;
}

AsciiChart* ToolWindows::ShowAsciiChart() {
  if (!Chart) Chart = new AsciiChart(Window);
  Raise(Chart.data());
  return Chart;
}

// An unset OpenProject counts as no project. projectEdited is emitted however the dialog was
// closed.
bool ToolWindows::EditEeprom() {
  TProjectInfo* project = OpenProject ? OpenProject() : nullptr;
  if (!project || project->ProjectFileName.empty()) return false;
  EepromEditor editor(*project, Prompt, Window);
  editor.exec();
  emit projectEdited();
  return true;
}

}  // namespace dedavi::tools
