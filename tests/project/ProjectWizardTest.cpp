/*
 * Tests TProjectWizard, the model of the new/edit project dialog, without any window. It covers
 * clock text conversion, name rules, filling from an open project, device choice that rebuilds the
 * option list, the Confirm checks, and flag schemes kept in flags.ini files. The scheme test
 * points DEDAVI_USER_DIR and DEDAVI_HOME at a TempDir through the environment, so the scheme files
 * read and written are the test's own; it restores both variables at the end. TScriptedPrompt
 * records each question with its title and the default button offered.
 */
#include "project/ProjectWizard.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "project/TempDir.h"

namespace dedavi {
namespace {

using test::TempDir;
using Strings = std::vector<std::string>;

class TScriptedPrompt : public IUserPrompt {
 public:
  void ShowMessage(TPromptIcon, const std::string& text) override { Shown.push_back(text); }
  // The title is prefixed so a test can check it along with the text; Defaults lets a test see
  // which button was preselected.
  TPromptAnswer Ask(const std::string& text, TPromptButtons, TPromptAnswer def, const std::string& title) override {
    Shown.push_back(title.empty() ? text : title + ": " + text);
    Defaults.push_back(def);
    if (Answers.empty()) return def;
    TPromptAnswer a = Answers.front();
    Answers.erase(Answers.begin());
    return a;
  }
  std::vector<TPromptAnswer> Answers;
  std::vector<TPromptAnswer> Defaults;
  Strings Shown;
};

// Only these two devices have options; any other name, such as P16F877A here, yields none.
Strings LinesFor(const std::string& device) {
  if (device == "P16F84A") return {"CONFIG=$2007", "\t_HS_OSC=$3FFE", "\t_XT_OSC=$3FFD", "\t_WDT_OFF=$3FFB"};
  if (device == "P16F628") return {"CONFIG=$2007", "\t_LVP_OFF=$3F7F"};
  return {};
}

TEST(ProjectWizard, ClockTexts) {
  struct Case {
    double mhz;
    const char* wizard;
    const char* main;
  } cases[] = {{8, "008.000000", "8.000000"},          {20, "020.000000", "20.000000"},
               {123.456, "123.456000", "123.456000"},   {0.032768, "000.032768", "0.032768"},
               {3.6864, "003.686400", "3.686400"},      {1000, "1000.000000", "1000.000000"}};
  for (const Case& c : cases) {
    EXPECT_EQ(WizardClockText(c.mhz), c.wizard);
    EXPECT_EQ(MainWindowClockText(c.mhz), c.main);
    double back = -1;
    EXPECT_TRUE(ClockFromText(c.wizard, back));
    EXPECT_DOUBLE_EQ(back, c.mhz);
  }
  double v;
  // Leading spaces and trailing underscores are ignored, so "  8.5_____" gives 8.5; text with no
  // digit is rejected.
  EXPECT_TRUE(ClockFromText("  8.5_____", v));
  EXPECT_EQ(v, 8.5);
  EXPECT_FALSE(ClockFromText("   .      ", v));
}

TEST(ProjectWizard, NameRules) {
  // The first character must be a letter; later ones may be letters, digits or underscore, up to
  // 31 characters, so a 30-character name takes one more key and a 31-character name does not.
  EXPECT_TRUE(TProjectWizard::AcceptNameKey("", 'a'));
  EXPECT_FALSE(TProjectWizard::AcceptNameKey("", '1'));
  EXPECT_FALSE(TProjectWizard::AcceptNameKey("", '_'));
  EXPECT_TRUE(TProjectWizard::AcceptNameKey("a", '1'));
  EXPECT_TRUE(TProjectWizard::AcceptNameKey("a", '_'));
  EXPECT_FALSE(TProjectWizard::AcceptNameKey("a", '-'));
  EXPECT_FALSE(TProjectWizard::AcceptNameKey("a", ' '));
  EXPECT_TRUE(TProjectWizard::AcceptNameKey(std::string(30, 'a'), 'b'));
  EXPECT_FALSE(TProjectWizard::AcceptNameKey(std::string(31, 'a'), 'b'));
  EXPECT_TRUE(TProjectWizard::AcceptNameKey(std::string(31, 'a'), '\b'));  // control keys always pass

  // The longest valid name here has 31 characters; the 32-character one fails.
  for (const char* good : {"a", "Blink_2", "x123456789012345678901234567890"}) EXPECT_TRUE(IsValidProjectName(good));
  for (const char* bad : {"", "1a", "_a", "a b", "a.b", "x1234567890123456789012345678901"})
    EXPECT_FALSE(IsValidProjectName(bad)) << bad;

  TProjectWizard w;
  EXPECT_FALSE(w.OkEnabled());
  // OK needs a name and a folder that are not blank; the name is trimmed, so " x " gives "x.raz".
  w.Name = " x ";
  w.Folder = "  ";
  EXPECT_FALSE(w.OkEnabled());
  w.Folder = "/tmp/proj";
  EXPECT_TRUE(w.OkEnabled());
  EXPECT_EQ(w.ProjectPath(), "/tmp/proj/x.raz");
  // Backslashes become slashes and the trailing slash is kept.
  w.Folder = "C:\\work\\";
  EXPECT_EQ(w.NormalizedFolder(), "C:/work/");
}

TEST(ProjectWizard, FillFromProjectAndChooseDevice) {
  TProjectWizard w(LinesFor);
  TProjectInfo p;
  p.DeviceName = "P16F84A";
  p.ProjectName = "Blink";
  p.ProjectDir = "/work/blink/";
  p.DeviceClock = 4;
  p.DeviceFlags = {"_HS_OSC", "_WDT"};
  // The separator occupies index 1, so P16F84A sits at index 2.
  Strings devices = {"P16F628", TProjectWizard::kDeviceSeparator, "P16F84A", "P16F877A"};
  w.FillFromProject(p, devices);
  EXPECT_EQ(w.DeviceIndex, 2);
  EXPECT_EQ(w.Name, "Blink");
  EXPECT_EQ(w.Folder, "/work/blink/");
  EXPECT_EQ(w.ClockText, "004.000000");
  // The stored flags "_HS_OSC" and "_WDT" come back as the full option entries with their masks.
  EXPECT_EQ(w.Options.CheckedOptions(), (Strings{"_HS_OSC=$3FFE", "_WDT_OFF=$3FFB"}));
  // 0x3FFE & 0x3FFB = 0x3FFA.
  EXPECT_EQ(w.ConfigValues(), (TConfigValues{{"CONFIG", 0x2007, 0x3FFE & 0x3FFB}}));

  // The separator passes the choice on to the next device; the list is rebuilt unchecked.
  EXPECT_TRUE(w.ChooseDevice(1));
  EXPECT_EQ(w.Device(), "P16F84A");
  EXPECT_TRUE(w.Options.CheckedOptions().empty());
  EXPECT_TRUE(w.ChooseDevice(0));
  EXPECT_EQ(w.Options.Count(), 2u);
  // An index past the end of the list is refused.
  EXPECT_FALSE(w.ChooseDevice(9));
  // Choosing by name ignores case and takes the list's spelling.
  EXPECT_TRUE(w.ChooseDevice("p16f877a"));
  EXPECT_EQ(w.Device(), "P16F877A");
  EXPECT_EQ(w.Options.Count(), 0u);  // no compiled definition: no options
}

TEST(ProjectWizard, ConfirmAsksBeforeReusingAnExistingMainSource) {
  TempDir dir;
  dir.Write("Blink.c", "x");
  TProjectWizard w;
  // In new-project mode Confirm checks whether the main source already exists.
  w.PrepareNew();
  w.Name = "Blink";
  w.Folder = dir.Path();
  TScriptedPrompt prompt;
  // The first Confirm refuses the rewrite; the second accepts it.
  prompt.Answers = {TPromptAnswer::No, TPromptAnswer::Yes};
  EXPECT_FALSE(w.Confirm(prompt));
  EXPECT_TRUE(w.Confirm(prompt));
  EXPECT_EQ(prompt.Shown[0], "File \"" + dir / "Blink.c" + "\" already exists.\r\nDo you want the rewrite it?");

  // Editing never asks: name and folder are those of the open project.
  w.PrepareEdit();
  EXPECT_EQ(w.Caption, "Edit Project");
  EXPECT_TRUE(w.Confirm(prompt));
  // Still two questions: editing added none.
  EXPECT_EQ(prompt.Shown.size(), 2u);

  w.PrepareNew();
  w.Name = "9lives";
  // An invalid name fails Confirm with exactly one message.
  EXPECT_FALSE(w.Confirm(prompt));
  EXPECT_EQ(prompt.Shown.size(), 3u);

  // A device name becomes a path and a preprocessor definition: only letters and digits pass,
  // typed or from a device list filled from whatever files Defs/ holds.
  w.Name = "Other";
  EXPECT_FALSE(w.ChooseDevice("../../etc/passwd"));
  // List entries may hold any text; choosing by index accepts one, but Confirm then rejects the
  // name.
  w.Devices = {"P16F84A", "P16F84A copy"};
  EXPECT_TRUE(w.ChooseDevice(1));
  EXPECT_FALSE(w.Confirm(prompt));
  EXPECT_NE(prompt.Shown.back().find("\"P16F84A copy\" is not valid"), std::string::npos) << prompt.Shown.back();
  EXPECT_TRUE(w.ChooseDevice(0));
  EXPECT_TRUE(w.Confirm(prompt));
}

TEST(FlagSchemes, SaveSelectRemoveAndLast) {
  TempDir dir;
  // The [Last] value holds the index of the scheme last used, here 1 for Fast; each scheme section
  // has a Count and value0, value1 and so on.
  dir.Write("default/flags.ini", "[Last]\nvalue=1\n[Safe]\nCount=2\nvalue0=_HS_OSC=$3FFE\nvalue1=_WDT_OFF=$3FFB\n"
                                 "[Fast]\nCount=1\nvalue0=_XT_OSC=$3FFD\n");
  setenv("DEDAVI_USER_DIR", (dir / "user").c_str(), 1);
  setenv("DEDAVI_HOME", (dir / "default").c_str(), 1);

  TProjectWizard w(LinesFor);
  TProjectInfo p;
  p.DeviceName = "P16F84A";
  w.FillFromProject(p, {});
  w.LoadSchemes();
  EXPECT_EQ(w.Schemes.Names(), (Strings{"Safe", "Fast"}));
  EXPECT_EQ(w.SchemeName, "Fast");  // the one last used
  // Loading the schemes checks nothing until one is selected.
  EXPECT_EQ(w.Options.CheckedOptions(), Strings{});

  // The box checked by hand is discarded: selecting Safe leaves exactly Safe's two options
  // checked.
  w.Options.SetChecked(2, true);
  EXPECT_TRUE(w.SelectScheme(0));
  EXPECT_EQ(w.Options.CheckedOptions(), (Strings{"_HS_OSC=$3FFE", "_WDT_OFF=$3FFB"}));

  TScriptedPrompt prompt;
  w.NewScheme();
  EXPECT_EQ(w.SchemeName, "NewScheme");
  w.SchemeName = "Mine";
  w.Options.CheckExactly({"_XT_OSC=$3FFD"});
  EXPECT_TRUE(w.SaveScheme(prompt));
  EXPECT_EQ(prompt.Shown, Strings{"Scheme was successfully saved."});
  EXPECT_EQ(w.Schemes.Names(), (Strings{"Safe", "Fast", "Mine"}));

  // The program folder's default stays as installed; the user's copy holds the change.
  std::string def, user;
  ReadFileText(dir / "default/flags.ini", def);
  ReadFileText(dir / "user/flags.ini", user);
  EXPECT_EQ(def.find("Mine"), std::string::npos);
  // The saved scheme is written as its own section in the user's copy.
  EXPECT_NE(user.find("[Mine]\nCount=1\nvalue0=_XT_OSC=$3FFD\n"), std::string::npos) << user;

  // Remove asks (No preselected); No keeps the scheme.
  prompt.Shown.clear();
  prompt.Answers = {TPromptAnswer::No, TPromptAnswer::Yes};
  EXPECT_FALSE(w.RemoveScheme(prompt));
  EXPECT_EQ(prompt.Shown, Strings{"Remove scheme: Are you sure you want to remove 'Mine'?"});
  EXPECT_EQ(prompt.Defaults[0], TPromptAnswer::No);
  EXPECT_TRUE(w.RemoveScheme(prompt));
  EXPECT_EQ(w.Schemes.Names(), (Strings{"Safe", "Fast"}));
  EXPECT_EQ(w.SchemeName, "Safe");

  // OK with an unknown scheme name asks to save it; the scheme in use becomes "Last".
  prompt.Shown.clear();
  prompt.Answers = {TPromptAnswer::Yes};
  w.PrepareEdit();
  w.Name = "x";
  w.Folder = dir.Path();
  w.SchemeName = "Other";
  // Confirm asks about the unknown scheme name; Yes writes it with the current options and records
  // it as last used, index 2.
  EXPECT_TRUE(w.Confirm(prompt));
  EXPECT_EQ(prompt.Shown[0], "Do you want to save changes to scheme 'Other'?");
  TFlagSchemes again;
  again.Load();
  EXPECT_EQ(again.Names(), (Strings{"Safe", "Fast", "Other"}));
  EXPECT_EQ(again.LastIndex(), 2);
  EXPECT_EQ(again.Options("Other"), Strings{"_XT_OSC=$3FFD"});

  // Removing the last scheme leaves the placeholder name.
  for (const char* n : {"Safe", "Fast", "Other"}) again.RemoveScheme(n);
  EXPECT_EQ(again.Names(), Strings{"NewScheme"});
  unsetenv("DEDAVI_USER_DIR");
  // DEDAVI_HOME is set back to DEDAVI_PROGRAM_DIR, and the user folder variable is removed, so
  // later tests in the process see the program folder again.
  setenv("DEDAVI_HOME", DEDAVI_PROGRAM_DIR, 1);
}

}  // namespace
}  // namespace dedavi
