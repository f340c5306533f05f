/*
 * Builds a dock whose grid shows three rows of cycle-count and time labels (current, delta, since
 * reset), a clock field in MHz and a reset button, all kept in step with a bound TStopwatch. Show
 * stores the count it last displayed in Cycles, so the reset button and clock edits can redraw the
 * same figures. Bind swaps the stopwatch and redraws at zero. While no stopwatch is bound, the
 * button and clock field do nothing, and the figures use 8 MHz with zero delta and since-reset
 * counts.
 */
#include "ide/StopwatchWindow.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "debug/Stopwatch.h"
#include "project/UserPrompt.h"

namespace dedavi::ide {

StopwatchWindow::StopwatchWindow(IUserPrompt& prompt, QWidget* parent)
    : QDockWidget(QStringLiteral("Stopwatch"), parent), Prompt(prompt) {
  setObjectName(QStringLiteral("frmWatchClock"));
  auto* body = new QWidget(this);
  auto* grid = new QGridLayout(body);
  // Every value label is right-aligned, selectable and given an object name, because Text finds
  // labels by that name through findChild.
  auto label = [body](const char* name) {
    auto* l = new QLabel(body);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
  };
  CurrentCount = label("CurrentCount");
  CurrentTime = label("CurrentTime");
  DeltaCount = label("DeltaCount");
  DeltaTime = label("DeltaTime");
  // The object names differ from the member names here: Text must be asked for "StopwatchCount"
  // and "StopwatchTime".
  SinceResetCount = label("StopwatchCount");
  SinceResetTime = label("StopwatchTime");
  grid->addWidget(new QLabel(QStringLiteral("Cycles"), body), 0, 1, Qt::AlignRight);
  grid->addWidget(new QLabel(QStringLiteral("Time"), body), 0, 2, Qt::AlignRight);
  // Row 0 holds the column headers, so these rows fill 1 to 3. That leaves r at 4 for the clock
  // row, the button spanning all three columns at 5, and the stretch at 6 pushing everything to
  // the top.
  const std::pair<const char*, std::pair<QLabel*, QLabel*>> rows[] = {
      {"Current Count:", {CurrentCount, CurrentTime}},
      {"Delta:", {DeltaCount, DeltaTime}},
      {"Stopwatch:", {SinceResetCount, SinceResetTime}}};
  int r = 1;
  for (const auto& [caption, labels] : rows) {
    grid->addWidget(new QLabel(QString::fromLatin1(caption), body), r, 0);
    grid->addWidget(labels.first, r, 1);
    grid->addWidget(labels.second, r, 2);
    ++r;
  }
  grid->addWidget(new QLabel(QStringLiteral("Clock:"), body), r, 0);
  Clock = new QLineEdit(body);
  Clock->setObjectName(QStringLiteral("Clock"));
  grid->addWidget(Clock, r, 1);
  grid->addWidget(new QLabel(QStringLiteral("MHz"), body), r, 2);
  auto* reset = new QPushButton(QStringLiteral("Reset To &Zero"), body);
  reset->setObjectName(QStringLiteral("btnResetToZero"));
  grid->addWidget(reset, r + 1, 0, 1, 3);
  grid->setRowStretch(r + 2, 1);
  setWidget(body);

  connect(reset, &QPushButton::clicked, this, [this] {
    if (!Watch) return;
    // Resets against the count last shown, then redraws that same count so the since-reset figures
    // drop to zero.
    Watch->ResetToZero(Cycles);
    Show(Cycles);
  });
  connect(Clock, &QLineEdit::editingFinished, this, [this] {
    if (!Watch) return;
    bool ok = false;
    const double mhz = Clock->text().trimmed().toDouble(&ok);
    // The negated comparison also rejects NaN, as well as zero and negative rates. The field is
    // then restored from the stopwatch's own clock.
    if (!ok || !(mhz > 0)) {
      Prompt.ShowMessage(TPromptIcon::Error, Clock->text().toStdString() + " is not a valid floating point value.");
      Clock->setText(QString::number(Watch->Clock));
      return;
    }
    Watch->Clock = mhz;
    Show(Cycles);
  });
  // Fills the labels before any stopwatch is bound, using the 8 MHz fallback.
  Show(0);
}

void StopwatchWindow::Bind(TStopwatch* stopwatch) {
  Watch = stopwatch;
  Show(0);
}

void StopwatchWindow::Show(uint64_t cycles) {
  Cycles = cycles;
  const double clock = Watch ? Watch->Clock : 8.0;
  auto show = [clock](QLabel* count, QLabel* time, uint64_t n) {
    count->setText(QString::fromStdString(CycleCountText(n)));
    time->setText(QString::fromStdString(StopwatchTimeText(n, clock)));
  };
  show(CurrentCount, CurrentTime, cycles);
  show(DeltaCount, DeltaTime, Watch ? Watch->Delta(cycles) : 0);
  show(SinceResetCount, SinceResetTime, Watch ? Watch->SinceReset(cycles) : 0);
  // The field is left alone while it has focus, so a redraw does not overwrite what the user is
  // typing.
  if (!Clock->hasFocus()) Clock->setText(QString::number(clock, 'f', 3));
}

QString StopwatchWindow::Text(const char* field) const {
  auto* l = findChild<QLabel*>(QString::fromLatin1(field));
  // An unknown field name gives an empty string.
  return l ? l->text() : QString();
}

}  // namespace dedavi::ide
