#pragma once
// Where the main window and its docks were: saved to the main window's section of
// "settings.ini" on close and restored at start. Values that cannot be right (a window off every
// screen, a size of nothing) are ignored in favour of the defaults.

class QDockWidget;
class QMainWindow;

namespace dedavi {
class TIniFile;
}

namespace dedavi::ide {

struct TWindowDocks {
  QDockWidget* LeftPanel;  // the project panel (docked left or right, or floating)
  QDockWidget* Reference;  // shares the left panel's place as a second page
  QDockWidget* Messages;   // docked at the bottom or floating
};

void SaveWindowPlacement(const QMainWindow& window, const TWindowDocks& docks, TIniFile& settings);
void RestoreWindowPlacement(QMainWindow& window, const TWindowDocks& docks, const TIniFile& settings);

}  // namespace dedavi::ide
