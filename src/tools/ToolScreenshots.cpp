/*
 * Builds each tool window on the stack, sets it to a state a user would see, shows it and saves a
 * grab of it, then hides it before the block ends and destroys it. Save is always called before
 * the `&& ok`, so one failed image never keeps the later ones from being written. The terminal is
 * kept from writing its settings, and the EEPROM editor is only shown, never closed.
 */
#include "tools/ToolScreenshots.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QRadioButton>
#include <QTableWidget>

#include <cstdio>

#include "project/ProjectInfo.h"
#include "tools/AsciiChart.h"
#include "tools/EepromEditor.h"
#include "tools/SevenSegmentDecoder.h"
#include "tools/TerminalWindow.h"

namespace dedavi::tools {
namespace {

// Five rounds of event processing let the newly shown window lay itself out and paint before the
// grab. The absolute path goes to stdout only after the file was saved.
bool Save(QWidget& w, const QString& file) {
  w.show();
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
  if (!w.grab().save(file)) return false;
  std::fprintf(stdout, "%s\n", qPrintable(QFileInfo(file).absoluteFilePath()));
  return true;
}

}  // namespace

bool ShootToolWindows(const QString& base, const QString& suffix, TProjectInfo* project, IUserPrompt& prompt) {
  bool ok = true;
  {
    TerminalWindow terminal(prompt);
    terminal.SaveSettingsOnClose = false;
    terminal.resize(820, 520);
    ok = Save(terminal, base + "-terminal." + suffix) && ok;
    terminal.hide();
  }
  if (project && !project->ProjectFileName.empty()) {
    // Shown, not closed: closing would write the project's .eed and settings.
    EepromEditor editor(*project, prompt);
    editor.Grid()->setCurrentCell(2, 5);
    ok = Save(editor, base + "-eeprom." + suffix) && ok;
    editor.hide();
  }
  {
    SevenSegmentDecoder decoder;
    decoder.resize(340, 230);
    for (int segment : {0, 1, 2, 7}) decoder.Digit()->Toggle(segment);
    decoder.HexMode()->setChecked(true);
    ok = Save(decoder, base + "-7seg." + suffix) && ok;
    decoder.hide();
  }
  {
    AsciiChart chart;
    chart.Table()->Select(65);
    ok = Save(chart, base + "-ascii." + suffix) && ok;
    chart.hide();
  }
  return ok;
}

}  // namespace dedavi::tools
