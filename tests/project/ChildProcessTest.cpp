/*
 * Tests RunChildProcess. Arguments reach the program exactly as given, and the working folder,
 * extra environment and output file are applied. The exit code is reported, a missing program
 * yields StartFailed with an error text, and a timeout ends the child while WhileWaiting is called
 * during the wait.
 */
#include "project/ChildProcess.h"

#include <gtest/gtest.h>

#include "BuildTestFolder.h"

namespace dedavi {
namespace {

using test::TBuildTestFolder;

TEST(ChildProcess, ArgumentsReachTheProgramUnsplitAndUninterpreted) {
  TBuildTestFolder dir;
  std::string out = dir.Path("out.txt");
  TChildProcessOptions options;
  options.OutputFile = out;
  options.WorkingDir = dir.Folder("cwd");
  options.ExtraEnvironment = {"DEDAVI_CHILD_TEST=yes"};
  TChildResult r = RunChildProcess(
      {"sh", "-c", "printf '%s|' \"$@\"; pwd; echo $DEDAVI_CHILD_TEST; exit 7", "sh", "a b", "$(rm -rf x)", "*;"},
      options);
  ASSERT_EQ(r.Status, TChildStatus::Exited) << r.Error;
  EXPECT_EQ(r.ExitCode, 7);
  // The expected text traces the script: each argument followed by "|", then pwd printing the cwd
  // folder, then the environment value. None of "a b", "$(...)" or "*;" was split or expanded.
  EXPECT_EQ(TBuildTestFolder::Read(out), "a b|$(rm -rf x)|*;|" + dir.Root + "cwd\nyes\n");
}

TEST(ChildProcess, MissingProgramAndTimeout) {
  TChildResult missing = RunChildProcess({"/nonexistent/program"}, {});
  EXPECT_EQ(missing.Status, TChildStatus::StartFailed);
  EXPECT_FALSE(missing.Error.empty());

  TChildProcessOptions options;
  options.Timeout = std::chrono::milliseconds(200);
  int waits = 0;
  options.WhileWaiting = [&] { ++waits; };
  // The shell's own child must go too: the whole process group is ended.
  TChildResult hung = RunChildProcess({"sh", "-c", "sleep 30; echo late"}, options);
  EXPECT_EQ(hung.Status, TChildStatus::TimedOut);
  EXPECT_GT(waits, 0);
}

}  // namespace
}  // namespace dedavi
