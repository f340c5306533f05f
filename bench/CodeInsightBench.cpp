// Code insight's speed on pages of 1,000 and 20,000 lines: the front end's run over the page
// (taken off the window's thread in the editor) and the explorer's refresh from its result, the
// first fill and an in-place update. Targets: 20 ms and 200 ms, growing linearly.
// A plain program; runs on the offscreen platform unless a display is set.
//   bench_code_insight [repetitions]

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "QtBenchTiming.h"
#include "compiler/CCompilerNoEmit.h"
#include "ide/CodeExplorer.h"
#include "ide/CodeInsightSnapshot.h"

using namespace dedavi;
using namespace dedavi::ide;
using dedavi::bench::Median;
using dedavi::bench::TimeMs;

namespace {

// A page of about `lines` lines: globals, a struct and functions with parameters, locals and
// nested blocks, as a real program has them.
std::string Page(int lines) {
  std::string text = "#include \"lcd.h\"\n#define SIZE 8\n";
  int made = 2;
  for (int n = 0; made < lines; ++n) {
    const std::string k = std::to_string(n);
    text += "unsigned char table" + k + "[SIZE];\n"
            "struct point" + k + " { int x; int y; } origin" + k + ";\n"
            "const int limit" + k + " = 10;\n"
            "/* the " + k + "th routine */\n"
            "int step" + k + "(int a, unsigned char *p, long count) {\n"
            "  int sum = a + limit" + k + ";\n"
            "  char i;\n"
            "  for (i = 0; i < SIZE; i++) {\n"
            "    int t;\n"
            "    t = p[i] * 2;\n"
            "    if (t > 100) { sum += t; } else { sum -= t; }\n"
            "  }\n"
            "  while (count--)\n"
            "    sum++;\n"
            "  table" + k + "[0] = sum;\n"
            "  return sum;\n"
            "}\n"
            "\n";
    made += 18;
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::printf("%-8s %12s %14s %14s %12s\n", "lines", "insight ms", "explorer ms", "update ms", "us/line");
  double perLineSmall = 0;
  for (int lines : {1000, 20000}) {
    const std::string page = Page(lines);
    TCCompilerNoEmit insight;
    std::vector<double> runs, fills, updates;
    TInsightSnapshot snapshot;
    for (int r = 0; r < repetitions; ++r) {
      runs.push_back(TimeMs([&] { snapshot = RunCodeInsight(insight, page, std::string()); }));
      CodeExplorer explorer;
      fills.push_back(TimeMs([&] { explorer.Show(snapshot); }));
      updates.push_back(TimeMs([&] { explorer.Show(snapshot); }));
    }
    if (!snapshot.Clean) std::printf("warning: the page did not parse clean\n");
    const double run = Median(runs);
    const double perLine = 1000.0 * (run + Median(fills)) / lines;
    if (lines == 1000) perLineSmall = perLine;
    std::printf("%-8d %12.2f %14.2f %14.2f %12.2f\n", lines, run, Median(fills), Median(updates), perLine);
    if (lines == 20000 && perLineSmall > 0)
      std::printf("cost per line, 20,000 against 1,000 lines: %.2fx (1.0 is linear)\n", perLine / perLineSmall);
  }
  return 0;
}
