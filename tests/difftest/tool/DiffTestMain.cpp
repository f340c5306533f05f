// The long-running side of the differential tester: runs generated programs for a given time,
// or checks one saved program (the interestingness test creduce runs while it shrinks a failure).
//
//   difftest run --seconds N [--first SEED] [--gpsim-every N] [--out DIR] [--features ci]
//   difftest check FILE [--expect SIGNATURE]     exit 0 when FILE fails with SIGNATURE (without:
//                                                 when it passes, not skipped); FILE may
//                                                 leave out the prelude, which the reducer must
//                                                 not touch (it carries the oracle's report)
//   difftest expect FILE                          append the oracle's bytes to FILE
//   difftest generate SEED                        print the program of SEED
//
// Every command takes --device NAME (P16F877A unless given; a saved program's "// device" line
// names it for check and expect). PIC18 builds run in gpsim.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "difftest/DiffRunner.h"
#include "difftest/ProgramGenerator.h"

namespace fs = std::filesystem;
using namespace dedavi::difftest;

namespace {

std::string Device;  // from --device, "" when not given

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

int Usage() {
  std::fputs(
      "usage: difftest run --seconds N [--first SEED] [--gpsim-every N] [--out DIR] [--features ci]\n"
      "       difftest check FILE [--expect SIGNATURE]\n"
      "       difftest expect FILE\n"
      "       difftest generate SEED\n"
      "each also takes --device NAME (default P16F877A)\n",
      stderr);
  return 2;
}

TDiffSettings Settings(const std::string& work, const std::string& device) {
  TDiffSettings s;
  if (!device.empty()) s.Device = device;
  s.Dedavic = DEDAVI_CLI;
  s.ProgramHome = DEDAVI_PROGRAM_DIR;
  s.WorkDir = work;
  fs::create_directories(work);
  return s;
}

std::string ScratchFolder() {
  std::string pattern = (fs::temp_directory_path() / "dedavi-difftest-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return "";
  return pattern + "/";
}

int Run(const std::vector<std::string>& args) {
  double seconds = 60;
  uint64_t seed = static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) % 1000000000;
  int gpsimEvery = 10;
  std::string out = "difftest-out";
  TGeneratorFeatures features;
  for (size_t i = 0; i + 1 < args.size(); i += 2) {
    if (args[i] == "--seconds") seconds = std::stod(args[i + 1]);
    else if (args[i] == "--first") seed = std::stoull(args[i + 1]);
    else if (args[i] == "--gpsim-every") gpsimEvery = std::stoi(args[i + 1]);
    else if (args[i] == "--out") out = args[i + 1];
    else if (args[i] == "--features" && args[i + 1] == "ci") features = CiFeatures();
    else return Usage();
  }
  fs::create_directories(out);
  const std::string work = ScratchFolder();
  if (work.empty()) return 1;
  TDiffSettings settings = Settings(work, Device);
  const TProgramLimits limits = ProgramLimitsOf(settings.ProgramHome, settings.Device);
  TDiffRunner runner(settings);
  TDiffSettings withGpsim = settings;
  withGpsim.AlsoGpsim = true;
  TDiffRunner gpsimRunner(withGpsim);
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  int tried = 0, passed = 0, failed = 0, skipped = 0, invalid = 0;
  for (; std::chrono::steady_clock::now() < end; ++seed) {
    const TGeneratedProgram program = GenerateProgram(seed, features, limits);
    const bool gpsim = gpsimEvery > 0 && tried % gpsimEvery == 0;
    const TCheckResult r = (gpsim ? gpsimRunner : runner).Check(program.Source, program.Compared);
    ++tried;
    if (!r.OracleOk) {
      ++invalid;
      std::printf("seed %llu: no oracle result: %s\n", static_cast<unsigned long long>(seed), r.Report.c_str());
    } else if (r.Failed) {
      ++failed;
      const std::string base = out + "/seed" + std::to_string(seed);
      std::ofstream(base + ".c") << program.Source;
      std::ofstream(base + ".txt") << r.Signature << "\n" << r.Report;
      std::printf("seed %llu: FAILED %s\n", static_cast<unsigned long long>(seed), r.Signature.c_str());
    } else if (!r.Skipped.empty()) {
      ++skipped;
      std::printf("seed %llu: skipped at %s: a routine longer than a page\n", static_cast<unsigned long long>(seed),
                  r.Skipped.c_str());
    } else {
      ++passed;
    }
    std::fflush(stdout);
  }
  fs::remove_all(work);
  if (IsPic18Device(settings.Device))
    std::printf("programs tried for %s: %d (all run in gpsim), no oracle result: %d\n", settings.Device.c_str(), tried,
                invalid);
  else
    std::printf("programs tried: %d (gpsim also ran every %d), no oracle result: %d\n", tried, gpsimEvery, invalid);
  // Skipped: a level's build was refused for a routine the chip cannot hold, and the other
  // levels agreed.
  std::printf("%d passed, %d failed, %d skipped\n", passed, failed, skipped);
  return 0;
}

int Check(const std::vector<std::string>& args, bool writeExpectations) {
  if (args.empty()) return Usage();
  const std::string file = args[0];
  std::string expect;
  if (args.size() == 3 && args[1] == "--expect") expect = args[2];
  else if (args.size() != 1) return Usage();
  std::string source = ReadText(file);
  if (source.rfind(ProgramPrelude(), 0) != 0) source = ProgramPrelude() + source;
  const std::string work = ScratchFolder();
  if (work.empty()) return 1;
  const std::string device = Device.empty() ? DeviceOf(source) : Device;
  TDiffSettings settings = Settings(work, device);
  // While a failure shrinks, only the levels it failed at are rebuilt.
  if (!expect.empty()) {
    settings.Levels.clear();
    for (int level = 0; level <= 5; ++level)
      if (expect.find("L" + std::to_string(level) + ":") != std::string::npos) settings.Levels.push_back(level);
    settings.AlsoGpsim = expect.find("gpsim") != std::string::npos;
    if (settings.AlsoGpsim && std::find(settings.Levels.begin(), settings.Levels.end(), 3) == settings.Levels.end())
      settings.Levels.push_back(3);
  }
  TDiffRunner runner(settings);
  const std::vector<TComparedObject> objects = ComparedObjectsOf(source);
  TCheckResult r;
  if (objects.empty()) {
    r.Report = "the program reports no objects";
  } else if (writeExpectations) {
    TOracleRun oracle = runner.RunOracle(source);
    // A saved PIC18 case names its device, so the tests build it for that device.
    const std::string deviceLine =
        IsPic18Device(settings.Device) && DeviceOf(source).empty() ? "// device " + settings.Device + "\n" : "";
    if (oracle.Ok)
      std::ofstream(file, std::ios::binary) << source << "\n" << deviceLine << ExpectationLines(oracle.Bytes);
    fs::remove_all(work);
    std::fputs(oracle.Ok ? "expectations written\n" : (oracle.Error + "\n").c_str(), stdout);
    return oracle.Ok ? 0 : 1;
  } else {
    r = runner.Check(source, objects);
  }
  fs::remove_all(work);
  const std::string verdict = r.Failed              ? r.Signature
                              : !r.OracleOk         ? "no oracle result"
                              : !r.Skipped.empty() ? "skipped at " + r.Skipped
                                                    : "passed";
  std::printf("%s\n%s", verdict.c_str(), r.Report.c_str());
  if (!expect.empty()) return r.OracleOk && r.Signature == expect ? 0 : 1;
  return r.OracleOk && !r.Failed && r.Skipped.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "--device") {
      Device = args[i + 1];
      args.erase(args.begin() + static_cast<std::ptrdiff_t>(i), args.begin() + static_cast<std::ptrdiff_t>(i) + 2);
      break;
    }
  if (args.empty()) return Usage();
  const std::string command = args[0];
  args.erase(args.begin());
  try {
    if (command == "run") return Run(args);
    if (command == "check") return Check(args, false);
    if (command == "expect") return Check(args, true);
    if (command == "generate" && args.size() == 1) {
      const TProgramLimits limits = ProgramLimitsOf(DEDAVI_PROGRAM_DIR, Device.empty() ? "P16F877A" : Device);
      std::fputs(GenerateProgram(std::stoull(args[0]), {}, limits).Source.c_str(), stdout);
      return 0;
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "difftest: %s\n", e.what());
    return 1;
  }
  return Usage();
}
