/*
 * Saves and restores the main window's normal bounds and maximized state, and the placement of the
 * left panel dock and the messages dock, as integer keys in the IDE's main settings section. For
 * each dock, saving records whether it floats or which side it sits on, together with its
 * rectangle. Restoring reads the same keys clamped, applies a rectangle only when Plausible finds
 * it large enough and visible on some screen, and gives a docked panel back its saved width or
 * height through resizeDocks.
 */
#include "ide/WindowPlacement.h"

#include <QDockWidget>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QTabBar>

#include <algorithm>

#include "ide/IdeSettings.h"
#include "project/IniFile.h"

namespace dedavi::ide {
namespace {

constexpr const char* kSection = IdeSettings::kMainSection;
// Smallest width and height, in pixels, accepted for a restored rectangle.
constexpr int kMinimumSide = 120;

struct TBounds {
  int Left, Top, Width, Height;
};

void WriteBounds(TIniFile& settings, const char* prefix, const QRect& r) {
  std::string p(prefix);
  settings.WriteInteger(kSection, p + "Left", r.left());
  settings.WriteInteger(kSection, p + "Top", r.top());
  settings.WriteInteger(kSection, p + "Width", r.width());
  settings.WriteInteger(kSection, p + "Height", r.height());
}

TBounds ReadBounds(const TIniFile& settings, const char* prefix, const TBounds& def) {
  std::string p(prefix);
  auto read = [&](const char* key, int d) {
    // Each value is clamped to ±100000, so a corrupt file cannot produce extreme geometry.
    return static_cast<int>(std::clamp<int64_t>(settings.ReadInteger(kSection, p + key, d), -100000, 100000));
  };
  return {read("Left", def.Left), read("Top", def.Top), read("Width", def.Width), read("Height", def.Height)};
}

// A rectangle worth restoring: big enough, and mostly on some screen.
bool Plausible(const QRect& r) {
  if (r.width() < kMinimumSide || r.height() < kMinimumSide) return false;
  for (QScreen* screen : QGuiApplication::screens()) {
    QRect seen = screen->availableGeometry().intersected(r);
    // Needs a visible part at least 120 wide and 60 high on one screen: an 800x600 window with
    // only 100 pixels of its width on screen is rejected.
    if (seen.width() >= kMinimumSide && seen.height() >= kMinimumSide / 2) return true;
  }
  return false;
}

QRect Rect(const TBounds& b) { return {b.Left, b.Top, b.Width, b.Height}; }

// The left panel's page in front: 0 the project, 1 the reference.
int FrontPage(const QMainWindow& window, const TWindowDocks& docks) {
  for (QTabBar* bar : window.findChildren<QTabBar*>()) {
    // Only tab bars that are direct children of the window and hold two or more tabs are
    // considered; a tab is matched by the reference dock's title.
    if (bar->parent() != &window || bar->count() < 2) continue;
    for (int i = 0; i < bar->count(); ++i) {
      if (bar->tabText(i) == docks.Reference->windowTitle()) return bar->currentIndex() == i ? 1 : 0;
    }
  }
  return 0;
}

}  // namespace

void SaveWindowPlacement(const QMainWindow& window, const TWindowDocks& docks, TIniFile& settings) {
  // normalGeometry keeps the unmaximized bounds while the window is maximized; geometry is used
  // when it is invalid.
  QRect normal = window.normalGeometry().isValid() ? window.normalGeometry() : window.geometry();
  WriteBounds(settings, "", normal);
  settings.WriteBool(kSection, "Maximized", window.isMaximized());

  QDockWidget* left = docks.LeftPanel;
  // Codes: 0 floating, 2 the right area, 1 any other area.
  int side = left->isFloating() ? 0 : window.dockWidgetArea(left) == Qt::RightDockWidgetArea ? 2 : 1;
  settings.WriteInteger(kSection, "CEDocked", side);
  // A docked panel stores its position within the window and its size; on restore only its Width
  // or Height is used again.
  WriteBounds(settings, "CE", left->isFloating() ? left->geometry() : QRect(left->pos(), left->size()));
  settings.WriteInteger(kSection, "PC1_API", FrontPage(window, docks));

  QDockWidget* messages = docks.Messages;
  settings.WriteInteger(kSection, "MWNDDocked", messages->isFloating() ? 0 : 1);
  WriteBounds(settings, "MWND", messages->isFloating() ? messages->geometry() : QRect(messages->pos(), messages->size()));
}

void RestoreWindowPlacement(QMainWindow& window, const TWindowDocks& docks, const TIniFile& settings) {
  if (!settings.SectionExists(kSection)) return;
  // The all-zero defaults fail Plausible, so a missing main rectangle leaves the window where it
  // is.
  QRect placed = Rect(ReadBounds(settings, "", {0, 0, 0, 0}));
  if (Plausible(placed)) window.setGeometry(placed);
  if (settings.ReadBool(kSection, "Maximized", false)) window.setWindowState(window.windowState() | Qt::WindowMaximized);

  QDockWidget* left = docks.LeftPanel;
  TBounds ce = ReadBounds(settings, "CE", {20, 20, 220, 400});
  // Code 1 and unknown values leave the dock where the window put it.
  switch (settings.ReadInteger(kSection, "CEDocked", 1)) {
    case 0:
      left->setFloating(true);
      if (Plausible(Rect(ce))) left->setGeometry(Rect(ce));
      break;
    case 2:
      window.addDockWidget(Qt::RightDockWidgetArea, left);
      // Moving the panel to the right also tabs the reference dock together with it.
      window.tabifyDockWidget(left, docks.Reference);
      break;
    default:
      break;
  }
  // A saved width below 60 is ignored.
  if (!left->isFloating() && ce.Width >= 60) window.resizeDocks({left}, {ce.Width}, Qt::Horizontal);
  (settings.ReadInteger(kSection, "PC1_API", 0) == 1 ? docks.Reference : left)->raise();

  QDockWidget* messages = docks.Messages;
  TBounds mw = ReadBounds(settings, "MWND", {20, 20, 600, 180});
  // Floating messages get their rectangle back only when it is plausible; a docked one gets its
  // saved height back unless that height is below 60.
  if (settings.ReadInteger(kSection, "MWNDDocked", 1) == 0) {
    messages->setFloating(true);
    if (Plausible(Rect(mw))) messages->setGeometry(Rect(mw));
  } else if (mw.Height >= 60) {
    window.resizeDocks({messages}, {mw.Height}, Qt::Vertical);
  }
}

}  // namespace dedavi::ide
