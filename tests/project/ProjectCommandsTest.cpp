/*
 * Tests CreateNewProject, which checks the project name and clock, asks before reusing an existing
 * main source, and writes the project file and an empty main unit. It also fills TProjectInfo, and
 * a second read through ReadProjectFile confirms what was written. TFixedPrompt stands in for the
 * user.
 */
#include "project/ProjectCommands.h"

#include <gtest/gtest.h>

#include "project/Paths.h"
#include "project/ProjectFile.h"
#include "project/TempDir.h"

namespace dedavi {
namespace {

using test::TempDir;
using Strings = std::vector<std::string>;

// Answers every question with a fixed answer and records the texts.
class TFixedPrompt : public IUserPrompt {
 public:
  explicit TFixedPrompt(TPromptAnswer a) : Answer(a) {}
  // Every message and question text is recorded in Shown, so tests can count what the user would
  // see.
  void ShowMessage(TPromptIcon, const std::string& text) override { Shown.push_back(text); }
  TPromptAnswer Ask(const std::string& text, TPromptButtons, TPromptAnswer, const std::string&) override {
    Shown.push_back(text);
    return Answer;
  }
  TPromptAnswer Answer;
  Strings Shown;
};

TEST(CreateNewProject, WritesProjectAndEmptyMainSource) {
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  TProjectInfo p;
  p.OptimizationLevel = 5;
  p.ProjectFiles = {"old.c"};
  ASSERT_TRUE(CreateNewProject(p, dir / "sub/Blink.raz", "p16f877a", 8, "/app", prompt));
  EXPECT_TRUE(prompt.Shown.empty());
  EXPECT_TRUE(FileExists(dir / "sub/Blink.c"));
  EXPECT_EQ(dir.Read("sub/Blink.c"), "");
  // The device name is stored in upper case.
  EXPECT_EQ(p.DeviceName, "P16F877A");
  EXPECT_EQ(p.ProjectFiles, Strings{"Blink.c"});
  EXPECT_EQ(p.ProjectName, "Blink");
  // Settings the command does not set, such as the optimization level, are kept, while
  // ProjectFiles is replaced.
  EXPECT_EQ(p.OptimizationLevel, 5);
  EXPECT_FALSE(p.Modified);
  // The p16 family folder follows the device name, and the project folder comes last.
  EXPECT_EQ(p.SearchPath, (Strings{"/app/Defs/", "/app/Uses/p16/", dir / "sub/"}));

  std::string text = dir.Read("sub/Blink.raz");
  EXPECT_NE(text.find("[DeviceClock]\nValue=8\n"), std::string::npos) << text;

  TProjectInfo r;
  ASSERT_TRUE(ReadProjectFile(r, dir / "sub/Blink.raz", "/app", prompt));
  EXPECT_EQ(r.MainUnit, "Blink.c");
  EXPECT_EQ(r.DeviceClock, 8);
  EXPECT_EQ(r.Locate(r.MainUnit), dir / "sub/Blink.c");
}

TEST(CreateNewProject, ExistingMainSourceIsKeptOrTheCommandStops) {
  for (TPromptAnswer answer : {TPromptAnswer::Yes, TPromptAnswer::No}) {
    TempDir dir;
    dir.Write("Blink.c", "int x;\n");
    TFixedPrompt prompt(answer);
    TProjectInfo p;
    bool ok = CreateNewProject(p, dir / "Blink.raz", "P18F452", 40, "/app/", prompt);
    EXPECT_EQ(ok, answer == TPromptAnswer::Yes);
    EXPECT_EQ(prompt.Shown,
              Strings{"File \"" + dir / "Blink.c" + "\" already exists.\r\nDo you want the rewrite it?"});
    // Either answer leaves the existing source untouched; only No stops the command before the
    // project file is written.
    EXPECT_EQ(dir.Read("Blink.c"), "int x;\n");
    EXPECT_EQ(FileExists(dir / "Blink.raz"), ok);
    if (ok) {
      EXPECT_EQ(p.SearchPath[1], "/app/Uses/p18/");
    }
  }
}

TEST(CreateNewProject, RejectsBadNamesAndClocks) {
  struct Case {
    const char* raz;
    double clock;
  } cases[] = {{"1abc.raz", 4}, {"my-proj.raz", 4}, {"_x.raz", 4}, {".raz", 4},
               {"abcdefghijabcdefghijabcdefghijAB.raz", 4}, {"ok.raz", -1}, {"ok.raz", 0.0 / 0.0}};
  // Refused cases: a name starting with a digit or underscore, a name holding a dash, an empty
  // name, a 32-character name, and a negative or NaN clock. The 31-character name and the zero
  // clock below pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.raz);
    TempDir dir;
    TDefaultAnswerPrompt prompt;
    TProjectInfo p;
    EXPECT_FALSE(CreateNewProject(p, dir / c.raz, "P16F84A", c.clock, "/app", prompt));
    // Each refusal shows exactly one message and writes no file.
    EXPECT_EQ(prompt.Shown.size(), 1u);
    EXPECT_FALSE(FileExists(dir / c.raz));
  }
  TempDir dir;
  TDefaultAnswerPrompt prompt;
  TProjectInfo p;
  EXPECT_TRUE(CreateNewProject(p, dir / "abcdefghijabcdefghijabcdefghijA.raz", "P16F84A", 0, "/app", prompt));
}

}  // namespace
}  // namespace dedavi
