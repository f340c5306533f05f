/*
 * Drives TProjectSession through open, close, new, edit and save-as using two fakes.
 * TScriptedPrompt stands in for the user and answers from a queue; TRecordingHost stands in for
 * the main window and logs each request as a short string. The tests compare those logs and the
 * prompt texts with expected sequences, so the order of host calls is part of what is checked.
 * LinesFor supplies the device definition lines from which the configuration options and
 * ConfigSnapshot are computed.
 */
#include <gtest/gtest.h>

#include "project/Paths.h"
#include "project/ProjectCommands.h"
#include "project/ProjectFile.h"
#include "project/TempDir.h"

namespace dedavi {
namespace {

using test::TempDir;
using Strings = std::vector<std::string>;

// Hands out Answers first-in first-out, one per Ask, and returns the caller's default once the
// queue is empty; every message and question text is kept in Shown.
class TScriptedPrompt : public IUserPrompt {
 public:
  void ShowMessage(TPromptIcon, const std::string& text) override { Shown.push_back(text); }
  TPromptAnswer Ask(const std::string& text, TPromptButtons, TPromptAnswer def, const std::string&) override {
    Shown.push_back(text);
    if (Answers.empty()) return def;
    TPromptAnswer a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
  std::vector<TPromptAnswer> Answers;
  Strings Shown;
};

// Records what the main window is asked to do.
class TRecordingHost : public IProjectHost {
 public:
  void OpenEditor(const std::string& path) override { Log.push_back("edit " + path); }
  // Returning false when PageRefuses is set simulates an editor page that will not close, which
  // must stop the session from closing.
  bool CloseAllEditors() override {
    Log.push_back("close editors");
    return !PageRefuses;
  }
  void ClearMessages() override { Log.push_back("clear messages"); }
  void StoreLastProject(const std::string& path) override { Log.push_back("last " + path); }
  void AddRecentDevice(const std::string& d) override { Log.push_back("device " + d); }
  std::vector<std::string> PreferenceSearchFolders() override { return {"/prefs/a", "/app/Defs/"}; }
  void SelectDebugger(bool icd) override { Log.push_back(icd ? "debugger icd" : "debugger sim"); }
  // Fill plays the user's edits; unless the test cancels, the wizard's own Confirm still runs
  // against the prompt, so its checks are exercised too.
  bool RunWizard(TProjectWizard& w, IUserPrompt& prompt) override {
    if (Fill) Fill(w);
    return !WizardCancelled && w.Confirm(prompt);
  }
  void DeviceSetup(const TProjectInfo&) override { Log.push_back("device setup"); }
  bool PageRefuses = false;
  bool WizardCancelled = false;
  std::function<void(TProjectWizard&)> Fill;
  Strings Log;
};

// The first line names the configuration word and its address; each tab-indented line is an option
// with the mask that is ANDed into that word, e.g. "_HS_OSC=$3FFE". Any other device gets no lines
// and so no options.
Strings LinesFor(const std::string& device) {
  if (device == "P16F877A")
    return {"CONFIG=$2007", "\t_HS_OSC=$3FFE", "\t_WDT_OFF=$3FFB", "\t_DEBUG_ON=$37FF", "\t_DEBUG_OFF=$3FFF"};
  return {};
}

TEST(ProjectSession, OpenShowsFilesAndComputesConfiguration) {
  TempDir dir;
  dir.Write("Main.c", "");
  dir.Write("lib/util.c", "");
  dir.Write("p.raz",
            "[DeviceName]\nValue=P16F877A\n[DeviceClock]\nValue=8\n[MainUnit]\nValue=main.c\n[DeviceFlags]\nCount=1\n"
            "Value0=_HS_OSC\n[BuildType]\nbType=1\n[ProjectFiles]\nCount=3\nValue0=main.c\nValue1=lib\\util.c\n"
            "Value2=gone.c\n");
  TRecordingHost host;
  TScriptedPrompt prompt;
  TProjectSession s("/app", host, prompt, LinesFor);
  s.Project.OptimizationLevel = 1;
  ASSERT_TRUE(s.Open(dir / "p.raz"));
  // The main unit is opened, then each existing project file: Main.c appears twice because it is
  // both MainUnit and first in ProjectFiles, and gone.c is skipped; bType=1 leads to the ICD
  // debugger.
  EXPECT_EQ(host.Log, (Strings{"edit " + dir / "Main.c", "edit " + dir / "Main.c", "edit " + dir / "lib/util.c",
                               "debugger icd", "device setup"}));
  // The file holds no optimization entry, and the value set before Open survives it.
  EXPECT_EQ(s.Project.OptimizationLevel, 1);
  EXPECT_FALSE(s.Project.Modified);
  // ICD build: the debug option joins the checked flags.
  EXPECT_EQ(s.Project.DeviceFlags, (Strings{"_HS_OSC", "_DEBUG_ON=$37FF"}));
  // 0x3FFE & 0x37FF = 0x37FE: the HS oscillator mask ANDed with the debug-on mask.
  EXPECT_EQ(s.ConfigSnapshot, (TConfigValues{{"CONFIG", 0x2007, 0x3FFE & 0x37FF}}));

  // Switching to release drops the debug mask from the snapshot, marks the project modified and
  // asks the host for the simulator.
  s.ChooseBuildType(btRelease);
  EXPECT_TRUE(s.Project.Modified);
  EXPECT_EQ(s.ConfigSnapshot, (TConfigValues{{"CONFIG", 0x2007, 0x3FFE}}));
  EXPECT_EQ(host.Log.back(), "debugger sim");

  // A missing file is only reported through the prompt; the open project keeps its name "p".
  EXPECT_FALSE(s.Open(dir / "none.raz"));
  EXPECT_EQ(prompt.Shown, Strings{"File \"" + dir / "none.raz" + "\" was not found."});
  EXPECT_EQ(s.Project.ProjectName, "p");
}

TEST(ProjectSession, CloseAsksAboutUnsavedChanges) {
  // Each row gives the answer to the save question, whether the host's editors refuse to close,
  // and whether Close should succeed and the file be rewritten; in the last row the question is
  // asked and answered No, yet closing still fails.
  struct Case {
    TPromptAnswer answer;
    bool pageRefuses;
    bool closed;
    bool saved;
  } cases[] = {{TPromptAnswer::Cancel, false, false, false},
               {TPromptAnswer::No, false, true, false},
               {TPromptAnswer::Yes, false, true, true},
               {TPromptAnswer::No, true, false, false}};
  for (const Case& c : cases) {
    TempDir dir;
    dir.Write("p.raz", "[DeviceName]\nValue=P16F84A\n");
    TRecordingHost host;
    host.PageRefuses = c.pageRefuses;
    TScriptedPrompt prompt;
    prompt.Answers = {c.answer};
    TProjectSession s("/app", host, prompt);
    ASSERT_TRUE(s.Open(dir / "p.raz"));
    // Changing the device through the setter marks the project modified, which is what makes Close
    // ask.
    s.Project.SetDeviceName("P16F628");
    EXPECT_EQ(s.Close(), c.closed);
    EXPECT_EQ(prompt.Shown, Strings{"Do you want to save changes to \"" + dir / "p.raz" + "\""});
    // Only a successful close clears the project file name.
    EXPECT_EQ(s.Project.ProjectFileName.empty(), c.closed);
    EXPECT_EQ(dir.Read("p.raz").find("P16F628") != std::string::npos, c.saved);
    if (c.closed) {
      // The closed project's path is handed to StoreLastProject as the last host call.
      EXPECT_EQ(host.Log.back(), "last " + dir / "p.raz");
    }
  }
}

TEST(ProjectSession, NewProjectFromTheWizard) {
  TempDir dir;
  TRecordingHost host;
  // The clock is typed in the wizard's zero-padded form; "020.000000" becomes DeviceClock 20.
  host.Fill = [&](TProjectWizard& w) {
    w.Name = "Blink";
    w.Folder = dir / "blink";
    w.ChooseDevice("P16F877A");
    w.ClockText = "020.000000";
    w.Options.CheckDefaults();
  };
  TScriptedPrompt prompt;
  TProjectSession s("/app/", host, prompt, LinesFor);
  ASSERT_TRUE(s.NewProject());
  EXPECT_EQ(s.Project.ProjectFileName, dir / "blink/Blink.raz");
  EXPECT_EQ(s.Project.DeviceClock, 20);
  EXPECT_EQ(s.Project.ProjectFiles, Strings{"Blink.c"});
  EXPECT_EQ(s.Project.DeviceFlags, (Strings{"_HS_OSC=$3FFE", "_WDT_OFF=$3FFB"}));
  // The order is the program's Defs folder, the Uses folder of the device family ("p16" for this
  // part), the new project folder, then preference folders not already listed; "/app/Defs/" is not
  // repeated and "/prefs/a" gains a trailing slash.
  EXPECT_EQ(s.Project.SearchPath,
            (Strings{"/app/Defs/", "/app/Uses/p16/", dir / "blink/", "/prefs/a/"}));
  // NewProject saves at once, so Modified is false and the main source is created on disk.
  EXPECT_FALSE(s.Project.Modified);  // saved
  EXPECT_TRUE(FileExists(dir / "blink/Blink.c"));
  EXPECT_EQ(s.ConfigSnapshot, (TConfigValues{{"CONFIG", 0x2007, 0x3FFE & 0x3FFB}}));
  // The folder is new, so no question about an existing main source comes up.
  EXPECT_TRUE(prompt.Shown.empty());

  // Edit: cancelled changes nothing; OK takes the wizard's device and clock, unsaved.
  host.WizardCancelled = true;
  host.Fill = [](TProjectWizard& w) { w.ClockText = "001.000000"; };
  EXPECT_FALSE(s.EditProject());
  EXPECT_EQ(s.Project.DeviceClock, 20);
  host.WizardCancelled = false;
  host.Fill = [](TProjectWizard& w) {
    w.ClockText = "004.000000";
    w.Options.ClearAll();
  };
  ASSERT_TRUE(s.EditProject());
  EXPECT_EQ(s.Project.DeviceClock, 4);
  EXPECT_TRUE(s.Project.DeviceFlags.empty());
  EXPECT_TRUE(s.Project.Modified);
  // Editing keeps the main unit chosen when the project was created.
  EXPECT_EQ(s.Project.MainUnit, "Blink.c");
  // With no option checked, the snapshot holds all ones, the starting value of the AND.
  EXPECT_EQ(s.ConfigSnapshot, (TConfigValues{{"CONFIG", 0x2007, 0xFFFFFFFF}}));
}

TEST(ProjectSession, SaveAsCopiesFilesAndDropsTheOldFolder) {
  TempDir dir;
  dir.Write("old/Main.c", "main");
  dir.Write("old/defs.pld", "A\n");
  dir.Write("new/defs.pld", "mine\n");
  dir.Write("old/p.raz", "[DeviceName]\nValue=P16F84A\n[ProjectFiles]\nCount=1\nValue0=Main.c\n[PLDFiles]\nCount=1\n"
                         "Value0=defs.pld\n");
  TRecordingHost host;
  TScriptedPrompt prompt;
  // The single queued No answers the question about replacing new/defs.pld, so the copy already
  // there is kept.
  prompt.Answers = {TPromptAnswer::No};
  TProjectSession s("/app", host, prompt);
  ASSERT_TRUE(s.Open(dir / "old/p.raz"));
  ASSERT_TRUE(s.SaveAs(dir / "new/q.raz"));
  EXPECT_EQ(prompt.Shown, Strings{dir / "new/defs.pld" + ":already exists. Do you want to replace it?"});
  // Main.c had no counterpart in the new folder and is copied without a question.
  EXPECT_EQ(dir.Read("new/Main.c"), "main");
  EXPECT_EQ(dir.Read("new/defs.pld"), "mine\n");
  EXPECT_EQ(s.Project.ProjectFileName, dir / "new/q.raz");
  // The search path names the new folder in place of the old one.
  EXPECT_EQ(s.Project.SearchPath, (Strings{"/app/Defs/", "/app/Uses/p16/", dir / "new/"}));
  // The old project file stays where it was: SaveAs copies, it does not move.
  EXPECT_TRUE(FileExists(dir / "old/p.raz"));

  // Saving as a file in the same folder copies nothing onto itself.
  prompt.Shown.clear();
  ASSERT_TRUE(s.SaveAs(dir / "new/r.raz"));
  EXPECT_TRUE(prompt.Shown.empty());
  EXPECT_EQ(dir.Read("new/Main.c"), "main");
}

}  // namespace
}  // namespace dedavi
