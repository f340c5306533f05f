#pragma once
// Helpers for tests that check our output against outside reference tools (gputils, gpsim).

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "project/ChildProcess.h"

namespace dedavi::testing {

// Runs a tool with stdin from /dev/null and stdout and stderr into outFile; true when it ran
// to an exit status of 0 within the limit (a hung tool is killed, never waited for).
inline bool RunOutsideTool(const std::vector<std::string>& argv, const std::string& outFile,
                           std::chrono::seconds limit = std::chrono::seconds(60)) {
  TChildProcessOptions options;
  options.OutputFile = outFile;
  options.Timeout = limit;
  TChildResult r = RunChildProcess(argv, options);
  return r.Status == TChildStatus::Exited && r.ExitCode == 0;
}

inline bool OutsideToolAvailable(const std::string& name) { return !FindOnPath(name).empty(); }

// Program words from address 0 as Intel HEX (little-endian words, byte addresses, with
// extended linear address records past 64 KiB), the form gpdasm and gpsim read.
inline std::string WordsToIntelHex(const std::vector<std::uint16_t>& words) {
  std::string out;
  char buf[32];
  unsigned upper = 0xFFFFFFFF;
  for (size_t i = 0; i < words.size(); i += 8) {
    const unsigned byteAddr = static_cast<unsigned>(i * 2);
    if ((byteAddr >> 16) != upper) {
      upper = byteAddr >> 16;
      unsigned sum = 2 + 4 + (upper >> 8) + (upper & 0xFF);
      std::snprintf(buf, sizeof buf, ":02000004%04X%02X\n", upper, (0x100 - (sum & 0xFF)) & 0xFF);
      out += buf;
    }
    const size_t n = words.size() - i < 8 ? words.size() - i : 8;
    std::vector<unsigned> bytes = {unsigned(n * 2), (byteAddr >> 8) & 0xFF, byteAddr & 0xFF, 0};
    for (size_t j = 0; j < n; ++j) {
      bytes.push_back(words[i + j] & 0xFF);
      bytes.push_back(words[i + j] >> 8);
    }
    unsigned sum = 0;
    out += ':';
    for (unsigned b : bytes) {
      std::snprintf(buf, sizeof buf, "%02X", b);
      out += buf;
      sum += b;
    }
    std::snprintf(buf, sizeof buf, "%02X\n", (0x100 - (sum & 0xFF)) & 0xFF);
    out += buf;
  }
  return out + ":00000001FF\n";
}

}  // namespace dedavi::testing
