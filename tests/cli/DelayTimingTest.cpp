// Delay_us and Delay_ms on the chip: one program per clock calls every delay between calls of an
// empty mark(), gpsim counts the instruction cycles from mark to mark, and our simulator must
// count the same. The table below is what gpsim measured; each entry is the delay's own cycle
// count F × t / 4 plus the two cycles of the bank selection the linker puts in front of the first
// loop counter access after a call.

#include "EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

const char* const kDelays[] = {"Delay_us(1)", "Delay_us(10)", "Delay_us(100)", "Delay_us(1000)", "Delay_ms(1)",
                               "Delay_ms(10)", "Delay_ms(100)", "Delay_ms(1000)", "Delay_ms(250)"};
constexpr double kMicroseconds[] = {1, 10, 100, 1000, 1000, 10000, 100000, 1000000, 250000};
constexpr size_t kDelayCount = std::size(kDelays);

struct TMeasuredDelays {
  double ClockMHz;
  uint64_t Cycles[kDelayCount];  // from mark to mark, the call and return of mark taken off
};

const TMeasuredDelays kMeasured[] = {
    {4, {1, 12, 102, 1002, 1002, 10002, 100002, 1000002, 250002}},
    {8, {2, 22, 202, 2002, 2002, 20002, 200002, 2000002, 500002}},
    {20, {7, 52, 502, 5002, 5002, 50002, 500002, 5000002, 1250002}},
};

// The empty segment first (mark(); mark();), then one delay per segment.
std::string DelayProgram() {
  std::string source = Header() + "void mark(void)\n{\n}\n\nvoid main(void)\n{\n  mark();\n  mark();\n";
  for (const char* call : kDelays) source += std::string("  ") + call + ";\n  mark();\n";
  return source + "  done();\n}\n";
}

// The cycle counts at successive stops, as differences: the first is the empty segment.
std::vector<uint64_t> Segments(const std::vector<uint64_t>& stops) {
  std::vector<uint64_t> out;
  for (size_t i = 1; i < stops.size(); ++i) out.push_back(stops[i] - stops[i - 1]);
  return out;
}

class DelayBench : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::OutsideToolAvailable("gpsim") || !testing::OutsideToolAvailable("mcpp"))
      GTEST_SKIP() << "gpsim or mcpp is not installed";
    // A program folder of our own: the library units are compiled for this test's clock.
    Home = CopyProgramFolder(Dir);
  }

  TBuildTestFolder Dir;
  std::string Home;

  std::string BuildAt(double clock, const std::string& source = DelayProgram()) {
    const std::string name = "delays";
    Dir.Write("prog/" + name + ".c", source);
    Dir.Write("prog/" + name + ".raz", "[DeviceName]\nValue=P16F877A\n[DeviceClock]\nValue=" + FormatNumber(clock) +
                                           "\n[MainUnit]\nValue=" + name + ".c\n[ProjectFiles]\nCount=1\nValue0=" +
                                           name + ".c\n");
    TChildProcessOptions options;
    options.OutputFile = Dir.Path("build.txt");
    options.ExtraEnvironment = {"DEDAVI_HOME=" + Home, "DEDAVI_USER_DIR=" + Dir.Folder("user")};
    options.Timeout = std::chrono::seconds(120);
    TChildResult r = RunChildProcess({DEDAVI_CLI, "build", Dir.Path("prog/" + name + ".raz")}, options);
    EXPECT_EQ(r.ExitCode, 0) << TBuildTestFolder::Read(options.OutputFile);
    return Dir.Root + "prog/" + name;
  }

  static std::string FormatNumber(double v) {
    std::ostringstream out;
    out << v;
    return out.str();
  }

  std::vector<uint64_t> GpsimStops(const std::string& base, unsigned mark, size_t stops) {
    {
      std::ofstream script(Dir.Path("delays.stc"));
      script << "break e " << mark << "\n";
      for (size_t i = 0; i < stops; ++i) script << "run\ncycles\n";
      script << "quit\n";
    }
    TChildProcessOptions sim;
    sim.OutputFile = Dir.Path("gpsim.txt");
    sim.Timeout = std::chrono::seconds(120);
    RunChildProcess({"gpsim", "-i", "-p", "p16f877a", base + ".hex", "-c", Dir.Path("delays.stc")}, sim);
    std::vector<uint64_t> out;
    std::regex cycles(R"((?:^|> )(\d+) = 0x[0-9a-fA-F]+\s*$)");
    std::smatch m;
    for (const std::string& line : SplitLines(TBuildTestFolder::Read(sim.OutputFile)))
      if (std::regex_search(line, m, cycles)) out.push_back(std::stoull(m[1]));
    return out;
  }

  std::vector<uint64_t> OurStops(const std::string& projectFile, unsigned mark, size_t stops) {
    TDefaultAnswerPrompt prompt;
    TProjectInfo project;
    std::vector<uint64_t> out;
    if (!ReadProjectFile(project, projectFile, Home, prompt)) return out;
    TBreakpointList breakpoints;
    breakpoints.AddRow({"listing", "", -static_cast<int>(mark)});
    TRunController controller(project, prompt);
    controller.Breakpoints = &breakpoints;
    if (!controller.StartSimulator()) return out;
    TAbstractDebuger& d = *controller.Debugger();
    d.CycleLimit = 20000000;
    for (size_t i = 0; i < stops; ++i) {
      controller.Execute(TDebugCommand::RunPause);
      if (d.LastFault != TDebugFault::None || d.PC != mark) break;
      out.push_back(d.Cycles);
    }
    return out;
  }
};

class DelayTiming : public DelayBench, public ::testing::WithParamInterface<size_t> {};

TEST_P(DelayTiming, EveryDelayTakesItsTimeInGpsimAndInOurSimulator) {
  const TMeasuredDelays& measured = kMeasured[GetParam()];
  const double f = measured.ClockMHz;
  SCOPED_TRACE(::testing::Message() << f << " MHz");
  const std::string base = BuildAt(f);
  if (HasFailure()) return;
  const auto procedures = ListSection(TBuildTestFolder::Read(base + ".lst"), "Procedures");
  ASSERT_TRUE(procedures.count("mark"));
  const unsigned mark = procedures.at("mark");
  const size_t stops = kDelayCount + 2;

  const std::vector<uint64_t> theirs = Segments(GpsimStops(base, mark, stops));
  ASSERT_EQ(theirs.size(), kDelayCount + 1) << "gpsim did not stop at every mark";
  const uint64_t overhead = theirs[0];  // CALL and RETURN of mark
  for (size_t i = 0; i < kDelayCount; ++i) {
    const uint64_t cycles = theirs[i + 1] - overhead;
    const double ideal = f * kMicroseconds[i] / 4;
    EXPECT_EQ(cycles, measured.Cycles[i]) << kDelays[i];
    // The delay itself is exact; only the bank selection before the first loop may add to it.
    EXPECT_LE(std::fabs(static_cast<double>(cycles) - ideal), 2.0) << kDelays[i];
  }

  const std::vector<uint64_t> ours = Segments(OurStops(base + ".raz", mark, stops));
  EXPECT_EQ(ours, theirs) << "our simulator counts other cycles than gpsim";
}

INSTANTIATE_TEST_SUITE_P(Clocks, DelayTiming, ::testing::Range<size_t>(0, std::size(kMeasured)),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                           return std::to_string(static_cast<int>(kMeasured[info.param].ClockMHz)) + "MHz";
                         });

// A library unit with a delay records the clock it was compiled for; a build for another clock
// compiles it again, so its delay is right at the new clock too.
TEST_F(DelayBench, LibraryDelayIsRebuiltWhenTheProjectClockChanges) {
  std::ofstream(Home + "Uses/p16/pause.c") << "void pause_100us(void)\n{\n  Delay_us(100);\n}\n";
  const std::string map = Home + "Defs/P16F877A.tlk";
  std::string text = TBuildTestFolder::Read(map);
  const std::string list = "#pragma setlib(math, math_double, icall";
  const size_t at = text.find(list);
  ASSERT_NE(at, std::string::npos) << text;
  std::ofstream(map) << text.insert(at + list.size(), ", pause");

  const std::string source = Header() + "void mark(void)\n{\n}\n\nvoid main(void)\n{\n  mark();\n  mark();\n"
                                        "  pause_100us();\n  mark();\n  done();\n}\n";
  for (double clock : {20.0, 4.0}) {
    SCOPED_TRACE(::testing::Message() << clock << " MHz");
    const std::string base = BuildAt(clock, source);
    if (HasFailure()) return;
    const auto procedures = ListSection(TBuildTestFolder::Read(base + ".lst"), "Procedures");
    ASSERT_TRUE(procedures.count("mark"));
    const std::vector<uint64_t> segments = Segments(GpsimStops(base, procedures.at("mark"), 3));
    ASSERT_EQ(segments.size(), 2u);
    // The call and return of pause_100us (4) and the bank selection (2) come on top.
    EXPECT_EQ(segments[1] - segments[0], clock * 100 / 4 + 6);
  }
}

}  // namespace
}  // namespace dedavi::endtoend
