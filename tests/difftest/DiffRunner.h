#pragma once
// Runs one program both ways: avr-gcc (16-bit int, unsigned char, -fwrapv) in simavr as the
// oracle, reporting each compared object's bytes through the simulated UART; and dedavic build
// at every optimisation level, run in our simulator to done(), reading the same objects from RAM.
// PIC18 builds run in gpsim instead, until we have a PIC18 simulator of our own.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "difftest/ProgramGenerator.h"

namespace dedavi::difftest {

struct TDiffSettings {
  std::string Dedavic;      // the dedavic executable
  std::string ProgramHome;  // the staged program folder it runs from (copied once, privately)
  std::string WorkDir;      // scratch folder of this runner, with a trailing "/"
  std::string Device = "P16F877A";
  std::vector<int> Levels{0, 1, 2, 3, 4, 5};
  bool AlsoGpsim = false;   // run the level-3 build in gpsim too, compared with our simulator
  uint64_t CycleLimit = 20000000;
};

// Object name to its bytes as upper-case hexadecimal, lowest address first.
using TObjectBytes = std::map<std::string, std::string>;

struct TOracleRun {
  bool Ok = false;
  std::string Error;  // why the program gave no oracle result (a compile error, no report)
  TObjectBytes Bytes;
};

struct TCheckResult {
  bool OracleOk = false;   // false: the program is not valid for the oracle, nothing compared
  bool Failed = false;
  std::string Signature;   // what failed, per level, without names: stable while a program shrinks
  std::string Report;      // the differences in full
  // The levels whose build the chip cannot hold ("L0 L2"): the linker refused a routine longer
  // than a program memory page. Not wrong code, so not a failure; the program is skipped there.
  std::string Skipped;
  TObjectBytes Expected;   // the oracle's bytes
};

class TDiffRunner {
 public:
  explicit TDiffRunner(TDiffSettings settings);

  TOracleRun RunOracle(const std::string& source);
  TCheckResult Check(const std::string& source, const std::vector<TComparedObject>& objects);
  // Compares our builds with bytes known in advance (the saved regression programs).
  TCheckResult CheckAgainst(const std::string& source, const std::vector<TComparedObject>& objects,
                            const TObjectBytes& expected);

 private:
  TDiffSettings S;
  std::string Home;

  // Builds at `level`; returns "" or what went wrong (the build messages, a fault).
  std::string RunOurs(const std::string& source, const std::vector<TComparedObject>& objects, int level,
                      TObjectBytes& bytes, std::map<std::string, unsigned>& addresses, unsigned& doneAddress);
  std::string RunGpsim(const std::vector<TComparedObject>& objects, const std::map<std::string, unsigned>& addresses,
                       unsigned doneAddress, TObjectBytes& bytes);
  std::string RunOurSimulator(const std::string& projectFile, const std::vector<TComparedObject>& objects,
                              const std::map<std::string, unsigned>& addresses, unsigned doneAddress,
                              TObjectBytes& bytes);
};

bool IsPic18Device(const std::string& device);

// What a generated program may take of `device`, from its memory map in `programHome`; the
// defaults when the map cannot be read.
TProgramLimits ProgramLimitsOf(const std::string& programHome, const std::string& device);

// The "// device NAME" line of a saved program, "" when it has none (a PIC16 case).
std::string DeviceOf(const std::string& source);

// The "// expect NAME HEX" lines a saved program carries.
TObjectBytes ExpectedBytesOf(const std::string& source);
std::string ExpectationLines(const TObjectBytes& bytes);

}  // namespace dedavi::difftest
