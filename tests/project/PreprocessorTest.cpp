#include "project/Preprocessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <thread>

#include "BuildTestFolder.h"
#include "project/ChildProcess.h"

namespace dedavi {
namespace {

using test::TBuildTestFolder;

// Builds a project whose AppDir and project folder lie in the test folder. The program's Defs and
// p16 Uses folders come ahead of the project folder on the search path.
TProjectInfo ProjectIn(const TBuildTestFolder& dir, double clockMHz = 20) {
  TProjectInfo p;
  p.AppDir = dir.Folder("app");
  p.SetProjectFileName(dir.Path("proj/Demo.raz"));
  p.ProjectName = "Demo";
  p.DeviceName = "P16F877A";
  p.DeviceClock = clockMHz;
  p.SearchPath = {p.AppDir + "Defs/", p.AppDir + "Uses/p16/", p.ProjectDir};
  return p;
}

TEST(Preprocessor, ClockIsKiloHertzRoundedHalfToEven) {
  struct {
    double MHz;
    long long KHz;
  } cases[] = {{20, 20000}, {32.768, 32768}, {8, 8000}, {0.0015, 2}, {0.0025, 2}, {0.0125, 12}, {4.0004, 4000}};
  // Worked cases: 0.0015 MHz is 1.5 kHz and rounds up to 2. 0.0025 MHz is 2.5 kHz and rounds down
  // to even 2. 0.0125 MHz is 12.5 kHz and gives 12.
  for (auto c : cases) EXPECT_EQ(ClockInKiloHertz(c.MHz), c.KHz) << c.MHz;
}

TEST(Preprocessor, DefinitionsInOrderWithDefinitionFileLinesTrimmed) {
  TBuildTestFolder dir;
  TProjectInfo p = ProjectIn(dir, 32.768);
  dir.Write("proj/defs.pld", "\r\n  A  \r\n\r\nB=2\r\n   \r\n");
  dir.Write("proj/more.pld", "C");
  p.PLDFiles = {"defs.pld", "absent.pld", "more.pld"};
  // The order is device, clock, the fixed version value, then each PLD file's lines. Those lines
  // are trimmed, blank ones are dropped, a missing file is skipped, and names are found in the
  // project folder.
  EXPECT_EQ(PreprocessorDefinitions(p), (std::vector<std::string>{"P16F877A=1", "__FOSC__=32768",
                                                                  "DEDAVI_VERSION=8200", "A", "B=2", "C"}));
}

TEST(Preprocessor, ArgumentVectorKeepsTheHostOutAndEndsWithSourceAndOutput) {
  TBuildTestFolder dir;
  TProjectInfo p = ProjectIn(dir);
  p.IncludePath = {"/opt/inc/", "sub\\headers\\"};
  std::vector<std::string> args = PreprocessorArguments("mcpp", p, "/w/Main.c", "/w/Main.cp");

  EXPECT_EQ(args[0], "mcpp");
  EXPECT_EQ(args[1], "-N");  // no host macros such as __linux__
  EXPECT_EQ(args[2], "-I-");  // no /usr/include
  // Host macro names such as this one appear as arguments of their own.
  EXPECT_NE(std::find(args.begin(), args.end(), "__x86_64__"), args.end());

  // Definitions, then the include folders, then -I2 -Q source output.
  auto at = [&](const std::string& s) { return std::find(args.begin(), args.end(), s) - args.begin(); };
  ptrdiff_t device = at("-DP16F877A=1");
  EXPECT_EQ(args[device + 1], "-D__FOSC__=20000");
  EXPECT_EQ(args[device + 2], "-DDEDAVI_VERSION=8200");
  std::vector<std::string> tail(args.begin() + device + 3, args.end());
  // Trailing slashes are dropped, backslashes become slashes and a relative folder is taken from
  // the project folder. The program's own include folder comes first.
  EXPECT_EQ(tail, (std::vector<std::string>{"-I", p.AppDir + "include", "-I", "/opt/inc", "-I",
                                            p.ProjectDir + "sub/headers", "-I2", "-Q", "/w/Main.c", "/w/Main.cp"}));

  // A relative file name that begins with "-" stays a file name.
  args = PreprocessorArguments("mcpp", p, "-o.c", "-o.cp");
  EXPECT_EQ(std::vector<std::string>(args.end() - 2, args.end()), (std::vector<std::string>{"./-o.c", "./-o.cp"}));
}

class PreprocessorRun : public ::testing::Test {
 protected:
  void SetUp() override {
    // Without mcpp on the PATH, the real-program tests are skipped, not failed.
    if (FindOnPath("mcpp").empty()) GTEST_SKIP() << "mcpp is not installed";
    Project = ProjectIn(Dir);
    // The program runs in this folder, so a file it writes by a relative name, such as mcpp.err,
    // lands here.
    Pre.WorkingDir = Dir.Folder("work");
  }
  TBuildTestFolder Dir;
  TProjectInfo Project;
  TPreprocessor Pre;
};

TEST_F(PreprocessorRun, RealMcppExpandsIncludesAndDefinitionsWithoutHostMacros) {
  Dir.Write("app/include/device.h", "#define PORTB_ADDR 6\n");
  Dir.Write("proj/inc/cfg.h", "#define DELAY (__FOSC__ / 4)\n");
  Project.IncludePath = {Dir.Root + "proj/inc/"};
  std::string src = Dir.Write("proj/Main.c",
                              "#include <device.h>\n"
                              "#include \"cfg.h\"\n"
                              "#define TWICE(x) ((x) * 2)\n"
                              "int port = PORTB_ADDR; int d = TWICE(DELAY);\n"
                              "#if defined(__linux__) || defined(__x86_64__) || defined(__unix__)\n"
                              "host_leaked\n"
                              "#endif\n"
                              "#ifdef P16F877A\n"
                              "device_ok\n"
                              "#endif\n");
  TPreprocessResult r = Pre.Run(Project, src, src + "p");
  ASSERT_EQ(r.Status, TPreprocessStatus::Ok) << r.Detail << r.Diagnostics;
  EXPECT_EQ(r.Diagnostics, "");
  std::string out = TBuildTestFolder::Read(src + "p");
  // The output carries a #line marker naming the full source path.
  EXPECT_NE(out.find("#line 1 \"" + src + "\""), std::string::npos) << out;
  std::string compact = out;
  std::erase(compact, ' ');
  // Spaces are removed so that only the tokens are compared. PORTB_ADDR came from the app include
  // folder, and DELAY from the project one with __FOSC__ at 20000.
  EXPECT_NE(compact.find("intport=6;intd=(((20000/4))*2);"), std::string::npos) << out;
  EXPECT_NE(out.find("device_ok"), std::string::npos);
  EXPECT_EQ(out.find("host_leaked"), std::string::npos) << out;
}

TEST_F(PreprocessorRun, SystemHeadersAreNotSeenAndDiagnosticsAreCollected) {
  std::string src = Dir.Write("proj/Main.c", "#include <stdio.h>\n#include \"missing.h\"\nint x;\n");
  TPreprocessResult r = Pre.Run(Project, src, src + "p");
  // Missing headers are reported in the diagnostics, but the run still counts as Ok.
  EXPECT_EQ(r.Status, TPreprocessStatus::Ok);
  EXPECT_NE(r.Diagnostics.find("stdio.h"), std::string::npos) << r.Diagnostics;
  EXPECT_NE(r.Diagnostics.find("missing.h"), std::string::npos) << r.Diagnostics;
  EXPECT_EQ(r.Diagnostics.find("encoding"), std::string::npos) << r.Diagnostics;
  // The next run starts with a clean diagnostics file (mcpp itself appends).
  Dir.Write("proj/Main.c", "int x;\n");
  EXPECT_EQ(Pre.Run(Project, src, src + "p").Diagnostics, "");
}

// Stand-ins for the preprocessor: each gets the real argument vector.
TEST_F(PreprocessorRun, FailuresOfThePreprocessorProgram) {
  std::string src = Dir.Write("proj/Main.c", "int x;\n");
  struct {
    const char* Name;
    const char* Script;  // empty: no such program
    TPreprocessStatus Expected;
  } cases[] = {
      {"absent", "", TPreprocessStatus::NotFound},
      {"no output", "#!/bin/sh\necho 'cannot cope' >&2\nexit 0\n", TPreprocessStatus::NoOutput},
      {"hangs", "#!/bin/sh\nsleep 30\n", TPreprocessStatus::TimedOut},
      {"writes output", "#!/bin/sh\nfor a; do out=$a; done\necho 'int x;' > \"$out\"\necho warn > mcpp.err\nexit 3\n",
       TPreprocessStatus::Ok},
  };
  // A file left by an earlier run must not pass for this run's output.
  Dir.Write("proj/Main.cp", "stale\n");
  // The stale Main.cp written above must not count: the "no output" case expects NoOutput even
  // though the file exists.
  for (const auto& c : cases) {
    // An empty script stands for a program path that does not exist.
    Pre.Program = *c.Script ? Dir.Write(std::string("bin/") + c.Name, c.Script, true) : Dir.Root + "bin/none";
    Pre.Timeout = std::chrono::milliseconds(300);
    TPreprocessResult r = Pre.Run(Project, src, src + "p");
    EXPECT_EQ(r.Status, c.Expected) << c.Name;
    if (c.Expected == TPreprocessStatus::NoOutput) {
      EXPECT_NE(r.Diagnostics.find("cannot cope"), std::string::npos);
    }
    // Exit status 3 still gives Ok because the output was written. The diagnostics are what the
    // script put into mcpp.err.
    if (c.Expected == TPreprocessStatus::Ok) {
      EXPECT_EQ(r.Diagnostics, "warn\n");
    }
  }
}

// Two builds preprocessing the same library unit at once, as parallel builds sharing a program
// folder do: each must read a whole file, never the other's half-written one.
TEST_F(PreprocessorRun, ConcurrentRunsOnTheSameOutputEachSeeAWholeFile) {
  std::string src = Dir.Write("lib/unit.c", "int x;\n");
  std::string slow = Dir.Write("bin/slow",
                               "#!/bin/sh\nfor a; do out=$a; done\n"
                               "echo 'first half' > \"$out\"\nsleep 0.2\necho 'second half' >> \"$out\"\n",
                               true);
  TPreprocessor a, b;
  a.Program = b.Program = slow;
  a.WorkingDir = Dir.Folder("work-a");
  b.WorkingDir = Dir.Folder("work-b");
  std::string seenA, seenB;
  auto runAndRead = [&](TPreprocessor& pre, std::string& seen) {
    TPreprocessResult r = pre.Run(Project, src, src + "p");
    seen = r.Status == TPreprocessStatus::Ok ? TBuildTestFolder::Read(src + "p") : "failed: " + r.Detail;
  };
  std::thread first(runAndRead, std::ref(a), std::ref(seenA));
  // The second run starts about 100 ms into the first, while the slow script is between its two
  // writes.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  runAndRead(b, seenB);
  first.join();
  EXPECT_EQ(seenA, "first half\nsecond half\n");
  EXPECT_EQ(seenB, "first half\nsecond half\n");
  // Every entry other than unit.c must end in ".cp", so a scratch file left beside the output
  // would fail here.
  for (const auto& entry : std::filesystem::directory_iterator(Dir.Root + "lib"))
    EXPECT_EQ(entry.path().extension(), entry.path().filename() == "unit.c" ? ".c" : ".cp") << entry.path();
}

}  // namespace
}  // namespace dedavi
