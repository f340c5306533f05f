#pragma once
// The stopwatch: cycles since start, since the previous debugger action and since the last
// reset, each with its time at the project's clock.

#include <QDockWidget>

namespace dedavi {
class IUserPrompt;
class TStopwatch;
}

class QLabel;
class QLineEdit;

namespace dedavi::ide {

class StopwatchWindow : public QDockWidget {
  Q_OBJECT

 public:
  StopwatchWindow(IUserPrompt& prompt, QWidget* parent = nullptr);

  // Binds the window to the run controller's stopwatch; nullptr unbinds.
  void Bind(TStopwatch* stopwatch);
  // Shows the figures for `cycles`; after an action, before the stopwatch takes its mark.
  void Show(uint64_t cycles);
  QString Text(const char* field) const;

 private:
  IUserPrompt& Prompt;
  TStopwatch* Watch = nullptr;
  uint64_t Cycles = 0;
  QLabel* CurrentCount = nullptr;
  QLabel* CurrentTime = nullptr;
  QLabel* DeltaCount = nullptr;
  QLabel* DeltaTime = nullptr;
  QLabel* SinceResetCount = nullptr;
  QLabel* SinceResetTime = nullptr;
  QLineEdit* Clock = nullptr;
};

}  // namespace dedavi::ide
