/*
 * Drives the build pipeline against a fake toolchain that logs every stage call and answers with
 * whatever counts and files a test sets, while a real mcpp preprocessor runs on scratch sources.
 * Each test reads the fake's log to see which stages ran and in what order, and reads the
 * pipeline's message rows, prompt texts and output files to see what a build reported and left
 * behind. SetUp lays out an application folder, a project with two sources and a memory map for
 * P16F877A, then binds the pipeline to the project; tests that change the project or fake
 * afterwards rely on that binding being by pointer.
 */
#include "project/BuildPipeline.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <stdexcept>

#include "BuildTestFolder.h"
#include "project/ChildProcess.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

using test::TBuildTestFolder;

// Records what the pipeline asks of the stages and answers as told.
class TFakeToolchain : public IBuildToolchain {
 public:
  std::vector<std::string> Log;
  std::vector<TUnitCompileRequest> Compiled;
  std::vector<std::string> Linked;
  std::map<std::string, int> UnitErrors;  // by unit name
  bool MapIcd = false;
  bool Stale = false;
  int LinkErrors = 0;
  int WriteErrors = 0;
  // Lets a failing link leave a debug file behind, so a test can check the pipeline removes it.
  bool LinkWritesDebugFile = false;
  // When false, WriteOutput returns without writing either the debug file or the hex file.
  bool WriteDebugFile = true;
  std::optional<TMemoryUsage> Usage;
  bool ThrowOnLink = false;
  TMessageSink Messages;

  void Attach(TMessageSink messages, TProgressSink) override { Messages = std::move(messages); }
  void ClearDevice() override { Log.push_back("clear device"); }
  void SelectFamily(const TProjectInfo& p) override { Log.push_back("family " + p.LibraryFolder()); }
  bool LoadMemoryMap(const std::string& path, bool icd) override {
    Log.push_back("map " + ExtractFileName(path) + (icd ? " icd" : ""));
    return true;
  }
  bool MemoryMapInIcdMode() const override { return MapIcd; }
  bool LoadLibraries(const TProjectInfo&) override {
    Log.push_back("libraries");
    // true tells the pipeline its device set-up is stale and must be redone.
    return Stale;
  }
  void SetIcdBuild(bool icd) override { Log.push_back(icd ? "icd" : "release"); }
  void ClearLibraryConstants() override {}
  int CompileUnit(const TUnitCompileRequest& r) override {
    Log.push_back("compile " + r.UnitName + (r.IsDefinition ? " definition" : ""));
    Compiled.push_back(r);
    // A unit not named in UnitErrors compiles cleanly.
    return UnitErrors.count(r.UnitName) ? UnitErrors[r.UnitName] : 0;
  }
  int Link(const TProjectInfo& p, const std::vector<std::string>& units) override {
    // Throws before logging, so the log of that case ends at the memory map.
    if (ThrowOnLink) throw std::runtime_error("disk full");
    Log.push_back("link");
    Linked = units;
    if (LinkWritesDebugFile) WriteFileText(p.DbgFileName, "dbg");
    return LinkErrors;
  }
  int WriteOutput(const TProjectInfo& p) override {
    Log.push_back("output");
    if (WriteDebugFile) WriteFileText(p.DbgFileName, "dbg");
    if (WriteDebugFile) WriteFileText(p.HexFileName, ":00000001FF");
    return WriteErrors;
  }
  void WriteListing(const TProjectInfo&) override { Log.push_back("listing"); }
  std::optional<TMemoryUsage> MemoryUsage(const TProjectInfo&) override { return Usage; }
};

class BuildPipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The sources are run through the real preprocessor, so without mcpp on the path every test of
    // this fixture is skipped.
    if (FindOnPath("mcpp").empty()) GTEST_SKIP() << "mcpp is not installed";
    Project.AppDir = Dir.Folder("app");
    Dir.Folder("app/include");
    Project.SetProjectFileName(Dir.Path("proj/Demo.raz"));
    Project.ProjectName = "Demo";
    Project.DeviceName = "P16F877A";
    Project.DeviceClock = 20;
    Project.SearchPath = {Project.AppDir + "Defs/", Project.AppDir + "Uses/p16/", Project.ProjectDir};
    Project.ProjectFiles = {"A.c", "B.c"};
    // __FOSC__ must expand from DeviceClock; a clock of 20 comes out as 20000.
    Dir.Write("proj/A.c", "int a = __FOSC__;\n");
    Dir.Write("proj/B.c", "int b;\n");
    Dir.Write("app/Defs/P16F877A.tlk", "map");
    Pipeline.UserDir = Dir.Folder("user");
    // The pipeline keeps a pointer to Project, so later assignments to Project are seen by it
    // without another SetProject.
    Pipeline.SetProject(&Project);
  }

  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> out;
    for (size_t i = 0; i < Pipeline.Messages.Count(); ++i) {
      const TMessageRow& row = Pipeline.Messages.Row(i);
      // The unit, when a row has one, follows a " | " so tests can see it in one string.
      out.push_back(row.Number + " " + row.Text + (row.Unit.empty() ? "" : " | " + row.Unit));
    }
    return out;
  }
  bool Logged(const std::string& entry) const {
    return std::find(Fake.Log.begin(), Fake.Log.end(), entry) != Fake.Log.end();
  }

  TBuildTestFolder Dir;
  TProjectInfo Project;
  TFakeToolchain Fake;
  TDefaultAnswerPrompt Prompt;
  // Declared after Fake and Prompt, so both exist before the pipeline is built with references to
  // them.
  TBuildPipeline Pipeline{Fake, Prompt};
};

TEST_F(BuildPipelineTest, SuccessfulBuildCompilesLinksWritesAndReportsStatistics) {
  // The same object file listed twice is linked once.
  Project.ObjLibFiles = {"extra.tvl", "extra.tvl"};
  Dir.Write("proj/extra.tvl", "unit");
  Fake.Usage = TMemoryUsage{5, 8192, 30, 368};

  EXPECT_EQ(Pipeline.BuildProject(), 0);
  // No device set-up runs here because nothing marked it stale; "release" comes from SetIcdBuild
  // before any compile.
  EXPECT_EQ(Fake.Log, (std::vector<std::string>{"release", "compile A", "compile B", "map P16F877A.tlk", "link",
                                                "output", "listing"}));
  ASSERT_EQ(Fake.Compiled.size(), 2u);
  const TUnitCompileRequest& a = Fake.Compiled[0];
  // The preprocessed text handed to the compiler starts with a line break.
  EXPECT_EQ(a.Text.substr(0, 2), "\r\n");
  // Two spaces: the macro's replacement keeps the space it was written with.
  EXPECT_NE(a.Text.find("int a =  20000"), std::string::npos) << a.Text;
  EXPECT_EQ(a.SourcePath, Project.ProjectDir + "A.c");
  EXPECT_EQ(a.UnitPath, Project.ProjectDir + "A.tvl");
  EXPECT_EQ(a.OptimizationLevel, 3);
  // The last file compiled is recorded even though the build went on past it.
  EXPECT_EQ(Project.LastCompiledFile, Project.ProjectDir + "B.c");
  EXPECT_EQ(Fake.Linked, (std::vector<std::string>{Project.ProjectDir + "A.tvl", Project.ProjectDir + "B.tvl",
                                                   Project.ProjectDir + "extra.tvl"}));
  // Percentages divide down, and a share that comes out 0 shows as 1.
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                "100 Success (Release Build)",
                                "101 Used ROM: 5  (1%) | Used RAM: 30  (8%)",
                                "102 Free ROM: 8187  (99%) | Free RAM: 338  (92%)",
                            }));
  EXPECT_EQ(Pipeline.Messages.Row(0).Colour(), TMessageColour::Green);
  EXPECT_EQ(Pipeline.Messages.Row(1).Colour(), TMessageColour::Purple);
  EXPECT_FALSE(Pipeline.Building);
}

// A device name that is not plain is never made into a path or a preprocessor argument.
TEST_F(BuildPipelineTest, DeviceNameThatIsNotPlainStopsTheBuildBeforeAnyFile) {
  Project.DeviceName = "../../etc/passwd";
  // The failed set-up shows exactly one prompt and is met again by BuildProject, which then
  // compiles nothing.
  EXPECT_FALSE(Pipeline.DeviceSetup());
  EXPECT_EQ(Prompt.Shown.size(), 1u);
  EXPECT_EQ(Pipeline.BuildProject(), 1);
  EXPECT_TRUE(Fake.Compiled.empty());
  EXPECT_FALSE(Logged("link"));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"1005 Device name \"../../etc/passwd\" is not valid: a device "
                                                      "name holds only letters and digits, such as P16F877A."}));
  EXPECT_FALSE(Pipeline.Building);
}

TEST_F(BuildPipelineTest, ConfigurationHintsFollowTheStatisticsOfASuccessfulBuild) {
  // The empty hint gives no row; each other hint gives a 1006 row after the success line.
  Pipeline.ConfigurationHints = {"", "Watchdog timer left on"};
  EXPECT_EQ(Pipeline.BuildProject(), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"100 Success (Release Build)", "1006 Watchdog timer left on"}));
  EXPECT_EQ(Pipeline.Messages.Row(1).Record().Kind, mkHint);

  Fake.UnitErrors["B"] = 1;  // a failed build has other things to say
  EXPECT_EQ(Pipeline.BuildProject(), 1);
  // Unit errors go through the compiler's own reporting, so the pipeline adds no row of its own.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{});
}

TEST_F(BuildPipelineTest, StatisticsNeedTheDebugFileOfThisBuild) {
  // A debug file left by an earlier build must not be taken for this one's.
  WriteFileText(Project.DbgFileName, "from the previous build");
  Fake.WriteDebugFile = false;
  Fake.Usage = TMemoryUsage{5, 8192, 30, 368};
  EXPECT_EQ(Pipeline.BuildProject(), 0);
  // The pipeline removed the old file before the stages ran, and the fake wrote none, so the
  // statistics rows are left out even with Usage set.
  EXPECT_FALSE(FileExists(Project.DbgFileName));
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"100 Success (Release Build)"}));
}

TEST_F(BuildPipelineTest, FailuresStopTheBuildBeforeLaterStages) {
  struct {
    const char* Name;
    std::function<void(TProjectInfo&, TFakeToolchain&)> Arrange;
    std::vector<std::string> Log;
    std::vector<std::string> Messages;
  } cases[] = {
      {"zero clock: the first file is still compiled",
       [](TProjectInfo& p, TFakeToolchain&) { p.DeviceClock = 0; },
       {"release", "compile A"},
       {"1000 Device clock can not be zero"}},
      {"first file with errors: the second is not compiled, nothing links",
       [](TProjectInfo&, TFakeToolchain& f) { f.UnitErrors["A"] = 2; },
       {"release", "compile A"},
       {}},
      {"missing memory map: fails without a message",
       [](TProjectInfo& p, TFakeToolchain&) { std::filesystem::remove(p.AppDir + "Defs/P16F877A.tlk"); },
       {"release", "compile A", "compile B"},
       {}},
      {"ICD build on a device without ICD support",
       [](TProjectInfo& p, TFakeToolchain&) { p.BuildType = btIcdDebug; },
       {"icd", "compile A", "compile B", "map P16F877A.tlk icd"},
       {"99 ICD build type not supported for P16F877A"}},
      {"linker errors",
       [](TProjectInfo&, TFakeToolchain& f) { f.LinkErrors = 3; },
       {"release", "compile A", "compile B", "map P16F877A.tlk", "link"},
       {}},
      {"a stage that throws",
       [](TProjectInfo&, TFakeToolchain& f) { f.ThrowOnLink = true; },
       {"release", "compile A", "compile B", "map P16F877A.tlk"},
       {"1004 Build stopped: disk full"}},
      // Last: the definition it writes stays for the cases after it.
      {"a device outside the device list: even a link that passes fails the build",
       [](TProjectInfo& p, TFakeToolchain&) { std::ofstream(p.AppDir + "Defs/P16F84A.c") << "char PORTB;\n"; },
       {"release", "compile A", "compile B", "map P16F877A.tlk", "link"},
       {"1008 Unknown device P16F877A: there is no definition Defs/P16F877A.c, so it is neither a PIC16 nor a "
        "PIC18 device of this installation"}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each case starts from a fresh project and fake, and SetUp runs again to rewrite the files
    // and rebind the pipeline; the folder itself is shared, so files a case adds stay.
    Project = TProjectInfo();
    SetUp();
    Fake = TFakeToolchain();
    c.Arrange(Project, Fake);
    EXPECT_EQ(Pipeline.BuildProject(), 1);
    EXPECT_EQ(Fake.Log, c.Log);
    EXPECT_EQ(MessageTexts(), c.Messages);
    EXPECT_FALSE(Pipeline.Building);
    EXPECT_FALSE(Pipeline.Compiling);
    // Only the failure without a message of its own leaves a note for the caller.
    bool silent = std::string(c.Name).starts_with("missing memory map");
    // SilentFailure names the memory map file only in the case that gives no message row.
    EXPECT_EQ(Pipeline.SilentFailure.find("P16F877A.tlk") != std::string::npos, silent) << Pipeline.SilentFailure;
  }
}

// The debugger and the programmer must not take the output of a failed build for the program.
TEST_F(BuildPipelineTest, AFailedLinkOrWriteLeavesNoDebugInformationOrHexOfItsOwn) {
  // WriteOutput writes both files and then reports an error; the pipeline must remove what it
  // wrote.
  Fake.WriteErrors = 1;
  EXPECT_EQ(Pipeline.BuildProject(), 1);
  EXPECT_FALSE(FileExists(Project.DbgFileName));
  EXPECT_FALSE(FileExists(Project.HexFileName));

  Fake = TFakeToolchain();
  WriteFileText(Project.HexFileName, ":00000001FF");  // from an earlier build
  Fake.LinkErrors = 1;
  // The link fails but leaves a debug file, which is removed; the hex file is left alone.
  Fake.LinkWritesDebugFile = true;
  EXPECT_EQ(Pipeline.BuildProject(), 1);
  EXPECT_FALSE(FileExists(Project.DbgFileName));
  EXPECT_TRUE(FileExists(Project.HexFileName));  // not this build's: the link never wrote one
}

TEST_F(BuildPipelineTest, IcdBuildOnAnIcdCapableMapSucceeds) {
  Project.BuildType = btIcdDebug;
  Fake.MapIcd = true;
  EXPECT_EQ(Pipeline.BuildProject(), 0);
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"100 Success (ICD Build)"}));
}

TEST_F(BuildPipelineTest, FileOffTheSearchPathIsSkippedSilentlyAndItsUnitIsMissingAtLink) {
  Project.ProjectFiles = {"Elsewhere.c", "A.c"};
  // The unit of the skipped file goes to the linker as a bare ".tvl".
  EXPECT_EQ(Pipeline.BuildProject(), 0);  // the fake linker does not notice
  EXPECT_EQ(Fake.Compiled.size(), 1u);
  EXPECT_EQ(Fake.Linked, (std::vector<std::string>{".tvl", Project.ProjectDir + "A.tvl"}));
  EXPECT_TRUE(Prompt.Shown.empty());
}

TEST_F(BuildPipelineTest, PreprocessorDiagnosticsAreHandedOnOnlyWhenThereAreAny) {
  std::vector<std::string> shown;
  Pipeline.OnPreprocessorErrors = [&](const std::string& path, const std::string& text) {
    shown.push_back(path + ": " + text);
  };
  Project.ProjectFiles = {"A.c"};
  EXPECT_EQ(Pipeline.BuildProject(), 0);
  EXPECT_TRUE(shown.empty());
  // Without diagnostics no error file is left and the callback is not called.
  EXPECT_FALSE(FileExists(Pipeline.CppErrFileName()));

  // Preprocessor errors alone do not fail the build; only the compiler's count.
  Dir.Write("proj/A.c", "#include \"nothere.h\"\nint a;\n");
  EXPECT_EQ(Pipeline.BuildProject(), 0);
  ASSERT_EQ(shown.size(), 1u);
  // The callback gets the error file's path first, then its text.
  EXPECT_EQ(shown[0].rfind(Pipeline.CppErrFileName() + ": ", 0), 0u) << shown[0];
  EXPECT_NE(shown[0].find("nothere.h"), std::string::npos);
  EXPECT_NE(TBuildTestFolder::Read(Pipeline.CppErrFileName()).find("nothere.h"), std::string::npos);
}

TEST_F(BuildPipelineTest, PreprocessorThatIsMissingOrHangsFailsTheCompileWithOneMessage) {
  struct {
    const char* Script;
    std::string Message;
  } cases[] = {
      {"", "1001 Preprocessor \"" + Dir.Root + "bin/mcpp\" not found: install the package \"mcpp\" | A.c"},
      {"#!/bin/sh\nsleep 30\n", "1003 Preprocessor did not finish within 300 ms and was stopped | A.c"},
      {"#!/bin/sh\nexit 0\n", "1002 Preprocessor wrote no output (exit code 0) | A.c"},
  };
  for (const auto& c : cases) {
    // Removing the program first makes the empty-script case a missing preprocessor; the other
    // scripts are written executable.
    std::filesystem::remove(Dir.Root + "bin/mcpp");
    if (*c.Script) Dir.Write("bin/mcpp", c.Script, true);
    Pipeline.Preprocessor.Program = Dir.Root + "bin/mcpp";
    // The hanging script sleeps 30 s, so this limit is what stops it and gives the 1003 message.
    Pipeline.Preprocessor.Timeout = std::chrono::milliseconds(300);
    Fake = TFakeToolchain();
    EXPECT_EQ(Pipeline.BuildProject(), 1);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.Message});
    // The compiler stage is never reached in any case, so only SetIcdBuild is logged.
    EXPECT_EQ(Fake.Log, std::vector<std::string>{"release"});
  }
}

TEST_F(BuildPipelineTest, DeviceSetupNeedsTheDefinitionSource) {
  EXPECT_FALSE(Pipeline.DeviceSetup());
  EXPECT_EQ(Prompt.Shown, std::vector<std::string>{"File 'P16F877A.c' was not found"});
  // The device is cleared before the definition source is looked for.
  EXPECT_EQ(Fake.Log, std::vector<std::string>{"clear device"});

  // A project name of a single space is treated as no project: set-up fails without a prompt.
  Project.ProjectName = " ";
  Prompt.Shown.clear();
  EXPECT_FALSE(Pipeline.DeviceSetup());
  EXPECT_TRUE(Prompt.Shown.empty());
}

TEST_F(BuildPipelineTest, DeviceSetupCompilesAMissingDefinitionUnitAndReportsStaleness) {
  Project.DeviceName = "P18F452";
  Project.SearchPath[1] = Project.AppDir + "Uses/p18/";
  // The lower-case definition file is found for the upper-case device name.
  Dir.Write("app/Defs/p18f452.c", "char PORTB;\n");
  Fake.Stale = true;

  EXPECT_TRUE(Pipeline.DeviceSetup());
  EXPECT_TRUE(Pipeline.DeviceSetupStale);
  // No unit exists for the definition yet, so it is compiled before the map and libraries load.
  EXPECT_EQ(Fake.Log, (std::vector<std::string>{"clear device", "family Uses/p18/", "compile p18f452 definition",
                                                "map p18f452.tlk", "libraries"}));

  // A build after a stale set-up redoes it first; a present unit is not compiled again.
  Dir.Write("app/Defs/p18f452.tvl", "unit");
  // The build's own map step looks for the upper-case name, while set-up used the lower-case one.
  Dir.Write("app/Defs/P18F452.tlk", "map");
  Fake.Log.clear();
  EXPECT_EQ(Pipeline.BuildProject(), 0);
  EXPECT_FALSE(Pipeline.DeviceSetupStale);
  // The stale set-up runs again right after "release", before any project file; the present unit
  // means no definition compile.
  EXPECT_EQ(Fake.Log, (std::vector<std::string>{"release", "clear device", "family Uses/p18/", "map p18f452.tlk",
                                                "libraries", "compile A", "compile B", "map P18F452.tlk", "link",
                                                "output", "listing"}));
}

TEST_F(BuildPipelineTest, CompileFileOfAMissingSourceOrWithoutAProjectWarns) {
  // Each call fails with its own prompt and compiles nothing.
  EXPECT_FALSE(Pipeline.CompileFile(Project.ProjectDir + "Nope.c", false));
  Project.ProjectName.clear();
  EXPECT_FALSE(Pipeline.CompileFile(Project.ProjectDir + "A.c", false));
  EXPECT_EQ(Prompt.Shown, (std::vector<std::string>{"Source file not found: \"" + Project.ProjectDir + "Nope.c\"",
                                                    "Project must be opened prior to compiling."}));
  EXPECT_TRUE(Fake.Compiled.empty());
}

TEST(BuildProgress, BarTextAndCancel) {
  TBuildProgress progress;
  int events = 0;
  progress.ProcessEvents = [&] { ++events; };
  bool cancel = false;
  progress.Report("Compiling Main", 1, cancel, 3);
  // 1 of 3 is 33 percent, divided down.
  EXPECT_EQ(progress.Percent, 33);
  EXPECT_TRUE(progress.Visible);
  // Events are processed only on some reports; 33 did not trigger it, while 100 below does.
  EXPECT_EQ(events, 0);  // odd percentage
  // A maximum of 0 gives 100 percent.
  progress.Report("Compiling Main", 5, cancel, 0);
  EXPECT_EQ(progress.Percent, 100);
  EXPECT_EQ(events, 1);
  EXPECT_FALSE(cancel);

  progress.PressCancel();
  progress.Report("Compiling Main", 2, cancel, 4);
  // The pending press sets cancel and hides the bar on the next report.
  EXPECT_TRUE(cancel);
  EXPECT_FALSE(progress.Visible);
  cancel = false;
  // The press is cleared once reported, so this report leaves cancel false and shows the bar
  // again.
  progress.Report("Compiling Main", 3, cancel, 4);  // the press was used up
  EXPECT_FALSE(cancel);
  EXPECT_TRUE(progress.Visible);
}

}  // namespace
}  // namespace dedavi
