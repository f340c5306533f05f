// Runs every test class of the tool windows in one application.
#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

QObject* MakeTerminalTest();
QObject* MakeEepromEditorTest();
QObject* MakeConverterTest();

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<std::unique_ptr<QObject>> tests;
  tests.emplace_back(MakeTerminalTest());
  tests.emplace_back(MakeEepromEditorTest());
  tests.emplace_back(MakeConverterTest());
  int failed = 0;
  for (auto& t : tests) failed += QTest::qExec(t.get(), argc, argv);
  return failed == 0 ? 0 : 1;
}
