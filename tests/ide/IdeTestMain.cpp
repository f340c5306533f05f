// Runs every test class of the GUI suite in one application.
#include <QApplication>
#include <QTest>

#include <memory>
#include <vector>

// Each test file defines one of these factories, so main can create every test class without
// seeing its declaration.
QObject* MakeEditorTest();
QObject* MakeSessionTest();
QObject* MakeStartupTest();
QObject* MakeStatisticsTest();
QObject* MakePreferencesTest();
QObject* MakeFindReplaceTest();
QObject* MakeEditorControllerTest();
QObject* MakeShortcutsTest();
QObject* MakeExternalProgramsTest();
QObject* MakeRestoreTest();
QObject* MakeColorSchemeTest();
QObject* MakeDebugTest();
QObject* MakeWatchWindowTest();
QObject* MakeCodeInsightTest();
QObject* MakeDelimiterMatchTest();
QObject* MakeInCircuitTest();

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  std::vector<std::unique_ptr<QObject>> tests;
  tests.emplace_back(MakeEditorTest());
  tests.emplace_back(MakeSessionTest());
  tests.emplace_back(MakeStartupTest());
  tests.emplace_back(MakeStatisticsTest());
  tests.emplace_back(MakePreferencesTest());
  tests.emplace_back(MakeFindReplaceTest());
  tests.emplace_back(MakeEditorControllerTest());
  tests.emplace_back(MakeShortcutsTest());
  tests.emplace_back(MakeExternalProgramsTest());
  tests.emplace_back(MakeRestoreTest());
  tests.emplace_back(MakeColorSchemeTest());
  tests.emplace_back(MakeDebugTest());
  tests.emplace_back(MakeWatchWindowTest());
  tests.emplace_back(MakeCodeInsightTest());
  tests.emplace_back(MakeDelimiterMatchTest());
  tests.emplace_back(MakeInCircuitTest());
  // QTest::qExec returns how many test functions of a class failed. The counts are summed and the
  // process exits with 1 if any class failed. All classes share the one QApplication, and the
  // unique_ptrs delete them when main returns.
  int failed = 0;
  // DEDAVI_IDE_TEST=ClassName runs one class only, while working on it.
  const QByteArray only = qgetenv("DEDAVI_IDE_TEST");
  // The variable is compared with the class name from the meta-object, so it must match exactly,
  // for example DEDAVI_IDE_TEST=EditorTest. When it is unset or empty, every class runs.
  for (auto& t : tests)
    if (only.isEmpty() || only == t->metaObject()->className()) failed += QTest::qExec(t.get(), argc, argv);
  return failed == 0 ? 0 : 1;
}
