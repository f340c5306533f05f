// The whole build of a generated program, for a P16F877A and for a P18F452, through the same
// pipeline "dedavic build" drives:
// preprocessor, front end, optimizer, code generator, linker, HEX and listing writers. The program
// repeats one function pattern (arithmetic, a loop over a global array, a comparison, a call into
// the previous function of its group, the run-time multiply); main calls one group in sixteen, so
// that the linked code fits the device at every size while the compiler sees all of it. Each
// size is built a few times and the fastest time of each stage is kept; the line of ratios shows
// how each stage grows with four times the lines (about 4 is linear).
//
// The stages are timed from outside the toolchain: the optimizer and the generator are replaced
// by timing subclasses, the toolchain is wrapped, and the preprocessor's time is what the build
// spent outside the toolchain (the run of mcpp and the pipeline's own bookkeeping). "compile" is
// the rest of the front end: parsing, checks and writing the compiled unit; "write" is the HEX,
// assembly and listing files and the statistics read back from the debug information.
//
//   build/bin/bench_build [lines] [repeats] [device]   (default 2000 and 8000 lines, 3 repeats,
//                                                   both devices)
//   build/bin/bench_build --write DIR [lines] [device] only writes the generated project into DIR

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "codegen/Optimizer.h"
#include "codegen/P16CodeGen.h"
#include "codegen/P18CodeGen.h"
#include "compiler/MIRMachine.h"
#include "link/ProjectToolchain.h"
#include "project/BuildPipeline.h"
#include "project/ConfigOptions.h"
#include "project/ProgramFolder.h"
#include "project/ProjectFile.h"
#include "project/ProjectInfo.h"
#include "project/UserPrompt.h"

namespace {

using namespace dedavi;
namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

enum TStage { kPreprocess, kCompile, kOptimize, kGenerate, kLink, kWrite, kStageCount };
const char* const kStageNames[kStageCount] = {"preprocess", "compile", "optimize", "generate", "link", "write"};

using TStageTimes = std::array<double, kStageCount>;  // seconds

double Since(TClock::time_point start) { return std::chrono::duration<double>(TClock::now() - start).count(); }

// The source: about `lines` lines, functions in groups of four, each calling the one before it.
std::string GenerateProgram(int lines, int& functions) {
  std::string src = "unsigned int total;\n";
  for (int t = 0; t < 8; ++t) src += "unsigned char table" + std::to_string(t) + "[8];\n";
  int count = 0;
  auto lineCount = [&] { return static_cast<int>(std::count(src.begin(), src.end(), '\n')); };
  const int mainLines = 6;
  while (lineCount() + mainLines + (count / 32 + 1) < lines) {
    const std::string k = std::to_string(count), table = "table" + std::to_string(count % 8);
    src += "unsigned int f" + k + "(unsigned char x, unsigned int y)\n{\n";
    src += "    unsigned char i;\n    unsigned int s;\n";
    src += "    s = y + " + k + ";\n";
    src += "    for (i = 0; i < 4; i++) {\n";
    src += "        " + table + "[i] = " + table + "[(i + x) & 7] + x * " + std::to_string(count % 7 + 1) + ";\n";
    src += "        s += " + table + "[i] ^ (s >> " + std::to_string(count % 3 + 1) + ");\n";
    src += "    }\n";
    src += "    if (s > " + std::to_string(100 + count) + ")\n        s -= x * 3;\n";
    src += "    else\n        s += " + std::to_string(count % 5) + ";\n";
    src += "    total = total + (s & 0xFF);\n";
    if (count % 4 == 0)
      src += "    return s;\n}\n\n";
    else
      src += "    return s + f" + std::to_string(count - 1) + "(x + 1, s);\n}\n\n";
    ++count;
  }
  src += "void main(void)\n{\n    unsigned int r;\n    r = 0;\n";
  for (int top = 3; top < count; top += 64) src += "    r += f" + std::to_string(top) + "(r, 7);\n";
  src += "    total = r;\n}\n";
  functions = count;
  return src;
}

std::string WriteProject(const std::string& folder, const std::string& device, int lines, int& functions,
                         int& actualLines) {
  fs::create_directories(folder);
  const std::string source = GenerateProgram(lines, functions);
  actualLines = static_cast<int>(std::count(source.begin(), source.end(), '\n'));
  std::ofstream(folder + "/bench.c") << source;
  std::ofstream(folder + "/bench.raz") << "[DeviceName]\nValue=" << device << "\n[DeviceClock]\nValue=20\n"
                                          "[MainUnit]\nValue=bench.c\n[ProjectFiles]\nCount=1\nValue0=bench.c\n";
  return folder + "/bench.raz";
}

class TTimedOptimizer : public Toptimizer {
 public:
  explicit TTimedOptimizer(TStageTimes& times) : Times(times) {}
  void Optimize(TMIRmachine& program) override {
    const auto start = TClock::now();
    Toptimizer::Optimize(program);
    Times[kOptimize] += Since(start);
  }

 private:
  TStageTimes& Times;
};

// The generator of either family.
template <typename TBase>
class TTimedGenerator : public TBase {
 public:
  explicit TTimedGenerator(TStageTimes& times) : Times(times) {}
  void Generate(TMIRmachine& program) override {
    const auto start = TClock::now();
    TBase::Generate(program);
    Times[kGenerate] += Since(start);
  }

 private:
  TStageTimes& Times;
};

// The program's toolchain with a clock around every call; a compile runs with the timing
// optimizer and generator, and its own time is what is left after those two.
class TTimedToolchain : public IBuildToolchain {
 public:
  TTimedToolchain(TProjectToolchain& inner, TStageTimes& times, bool pic18)
      : Inner(inner), Times(times), Generator16(times), Generator18(times), Pic18(pic18) {}

  double Inside = 0;  // every call, for the time the pipeline spent outside

  void Attach(TMessageSink messages, TProgressSink progress) override {
    Inner.Attach(std::move(messages), std::move(progress));
  }
  void ClearDevice() override { Timed([&] { Inner.ClearDevice(); }); }
  void SelectFamily(const TProjectInfo& project) override { Timed([&] { Inner.SelectFamily(project); }); }
  bool LoadMemoryMap(const std::string& path, bool icdBuild) override {
    bool ok = false;
    Timed([&] { ok = Inner.LoadMemoryMap(path, icdBuild); });
    return ok;
  }
  bool MemoryMapInIcdMode() const override { return Inner.MemoryMapInIcdMode(); }
  bool LoadLibraries(const TProjectInfo& project) override {
    bool stale = false;
    Timed([&] { stale = Inner.LoadLibraries(project); });
    return stale;
  }
  bool RefreshLibraries(const TProjectInfo& project) override {
    bool compiled = false;
    Timed([&] { compiled = Inner.RefreshLibraries(project); });
    return compiled;
  }
  void SetIcdBuild(bool icd) override { Inner.SetIcdBuild(icd); }
  void ClearLibraryConstants() override { Inner.ClearLibraryConstants(); }

  int CompileUnit(const TUnitCompileRequest& request) override {
    if (Pic18) Inner.Compiler().SetCodeGenerator(&Generator18);
    else Inner.Compiler().SetCodeGenerator(&Generator16);
    Inner.Compiler().SetMir(std::make_unique<TMIRmachine>(std::make_unique<TTimedOptimizer>(Times)));
    const double before = Times[kOptimize] + Times[kGenerate];
    int errors = 0;
    const double spent = Timed([&] { errors = Inner.CompileUnit(request); });
    Times[kCompile] += spent - (Times[kOptimize] + Times[kGenerate] - before);
    return errors;
  }
  int Link(const TProjectInfo& project, const std::vector<std::string>& units) override {
    int errors = 0;
    Times[kLink] += Timed([&] { errors = Inner.Link(project, units); });
    return errors;
  }
  int WriteOutput(const TProjectInfo& project) override {
    int errors = 0;
    Times[kWrite] += Timed([&] { errors = Inner.WriteOutput(project); });
    return errors;
  }
  void WriteListing(const TProjectInfo& project) override {
    Times[kWrite] += Timed([&] { Inner.WriteListing(project); });
  }
  // The statistics read the debug information the writer has just written.
  std::optional<TMemoryUsage> MemoryUsage(const TProjectInfo& project) override {
    std::optional<TMemoryUsage> usage;
    Times[kWrite] += Timed([&] { usage = Inner.MemoryUsage(project); });
    return usage;
  }

 private:
  template <typename F>
  double Timed(F&& call) {
    const auto start = TClock::now();
    call();
    const double spent = Since(start);
    Inside += spent;
    return spent;
  }

  TProjectToolchain& Inner;
  TStageTimes& Times;
  TTimedGenerator<TP16CodeGen> Generator16;
  TTimedGenerator<TP18CodeGen> Generator18;
  bool Pic18;
};

// One build of the project; false (with the build's messages printed) when it failed.
bool BuildOnce(const std::string& projectFile, const std::string& userDir, TStageTimes& times, double& total) {
  TDefaultAnswerPrompt prompt;
  TProjectInfo project;
  if (!ReadProjectFile(project, projectFile, ProgramFolder(), prompt)) {
    std::fprintf(stderr, "bench_build: cannot read %s\n", projectFile.c_str());
    return false;
  }
  TProjectToolchain toolchain;
  TTimedToolchain timed(toolchain, times, project.IsPic18());
  TBuildPipeline pipeline(timed, prompt);
  pipeline.UserDir = userDir;
  pipeline.SetProject(&project);
  toolchain.CompileLibrarySource = [&](const std::string& source) { return !pipeline.CompileFile(source, true); };
  pipeline.DeviceSetupStale = pipeline.DeviceSetup();
  toolchain.ConfigValues = ConfigValuesForProject(project, toolchain.Loader().ConfigList());

  // Only the build counts, not a library unit the device set-up recompiled.
  times.fill(0);
  timed.Inside = 0;
  const auto start = TClock::now();
  const int result = pipeline.BuildProject();
  total = Since(start);
  times[kPreprocess] = total - timed.Inside;
  if (result != 0) {
    std::fprintf(stderr, "bench_build: the build of %s failed%s%s\n", projectFile.c_str(),
                 pipeline.SilentFailure.empty() ? "" : ": ", pipeline.SilentFailure.c_str());
    for (size_t i = 0; i < pipeline.Messages.Count(); ++i) {
      const TMessageRow& row = pipeline.Messages.Row(i);
      std::fprintf(stderr, "  %s %s %s\n", row.LineColumn.c_str(), row.Text.c_str(), row.Unit.c_str());
    }
    return false;
  }
  return true;
}

struct TSizeResult {
  int Lines = 0;
  int Functions = 0;
  TStageTimes Best{};
  double Total = 0;
};

bool MeasureSize(const std::string& root, const std::string& device, int lines, int repeats, TSizeResult& out) {
  const std::string folder = root + "/" + device + "_lines" + std::to_string(lines);
  const std::string projectFile = WriteProject(folder, device, lines, out.Functions, out.Lines);
  out.Best.fill(1e30);
  out.Total = 1e30;
  for (int r = 0; r < repeats; ++r) {
    TStageTimes times{};
    double total = 0;
    if (!BuildOnce(projectFile, root + "/user", times, total)) return false;
    for (int s = 0; s < kStageCount; ++s) out.Best[s] = std::min(out.Best[s], times[s]);
    out.Total = std::min(out.Total, total);
  }
  return true;
}

// Both sizes for one device, printed as a table; false when a build failed.
bool MeasureDevice(const std::string& root, const std::string& device, int small, int repeats) {
  // The first build may compile the run-time library units; it is not counted.
  TSizeResult warmUp, a, b;
  if (!MeasureSize(root, device, 200, 1, warmUp) || !MeasureSize(root, device, small, repeats, a) ||
      !MeasureSize(root, device, small * 4, repeats, b))
    return false;
  std::printf("%s\n", device.c_str());
  std::printf("%-12s %12s %12s %8s\n", "stage", "small (s)", "large (s)", "ratio");
  std::printf("%-12s %12d %12d %8.2f\n", "lines", a.Lines, b.Lines, double(b.Lines) / a.Lines);
  std::printf("%-12s %12d %12d %8.2f\n", "functions", a.Functions, b.Functions, double(b.Functions) / a.Functions);
  for (int s = 0; s < kStageCount; ++s)
    std::printf("%-12s %12.4f %12.4f %8.2f\n", kStageNames[s], a.Best[s], b.Best[s],
                a.Best[s] > 0 ? b.Best[s] / a.Best[s] : 0.0);
  std::printf("%-12s %12.4f %12.4f %8.2f\n", "total", a.Total, b.Total, b.Total / a.Total);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--write") {
    int functions = 0, lines = 0;
    const std::string file = WriteProject(argv[2], argc >= 5 ? argv[4] : "P16F877A",
                                          argc >= 4 ? std::atoi(argv[3]) : 2000, functions, lines);
    std::printf("%s: %d lines, %d functions\n", file.c_str(), lines, functions);
    return 0;
  }
  const int small = argc >= 2 ? std::max(200, std::atoi(argv[1])) : 2000;
  const int repeats = argc >= 3 ? std::max(1, std::atoi(argv[2])) : 3;
  const std::vector<std::string> devices =
      argc >= 4 ? std::vector<std::string>{argv[3]} : std::vector<std::string>{"P16F877A", "P18F452"};
  const std::string root = (fs::temp_directory_path() / ("dedavi-bench-build-" + std::to_string(getpid()))).string();
  fs::create_directories(root + "/user");

  bool ok = true;
  for (size_t i = 0; i < devices.size() && ok; ++i) {
    if (i > 0) std::printf("\n");
    ok = MeasureDevice(root, devices[i], small, repeats);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
  return ok ? 0 : 1;
}
