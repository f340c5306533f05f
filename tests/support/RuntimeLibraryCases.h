#pragma once
// What the run-time libraries' routines must give, as C says it, and the asm bodies of a
// library source: shared by the tests that run the routines of either family.

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "project/TextUtil.h"

namespace dedavi::test {

// Function name -> lines of its asm block, from a library source.
inline std::map<std::string, std::vector<std::string>> AsmBodies(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::map<std::string, std::vector<std::string>> bodies;
  std::regex head(R"(void\s+(\w+)\s*\(\s*void\s*\)\s*\{\s*asm\s*\{([^}]*)\})");
  const std::string s = text.str();
  for (std::sregex_iterator it(s.begin(), s.end(), head), end; it != end; ++it) {
    std::vector<std::string> lines;
    for (const std::string& line : SplitLines((*it)[2].str()))
      if (!Trim(line).empty()) lines.push_back(Trim(line));
    bodies[(*it)[1].str()] = lines;
  }
  return bodies;
}

struct TRoutineCase {
  const char* Name;
  int Width;         // operand bytes
  int ResultWidth;   // bytes of the result in STACK_0
  bool Signed;
  bool Divide;       // also a remainder in STACK_8
};

inline const TRoutineCase kRoutines[] = {
    {"Mul_8X8_U", 1, 2, false, false},   {"Mul_8X8_S", 1, 2, true, false},
    {"Mul_16X16_U", 2, 2, false, false}, {"Mul_16X16_S", 2, 2, true, false},
    {"mul_32x32_u", 4, 4, false, false}, {"mul_32x32_s", 4, 4, true, false},
    {"Div_8X8_U", 1, 1, false, true},    {"Div_8X8_S", 1, 1, true, true},
    {"Div_16X16_U", 2, 2, false, true},  {"div_16x16_s", 2, 2, true, true},
    {"div_32x32_u", 4, 4, false, true},  {"div_32x32_s", 4, 4, true, true},
};

inline int64_t AsSigned(uint32_t v, int width) {
  const int bits = 8 * width;
  int64_t x = v & ((bits == 32) ? 0xFFFFFFFFull : ((1ull << bits) - 1));
  if (x >> (bits - 1)) x -= (int64_t{1} << bits);
  return x;
}

inline uint32_t Truncate(int64_t v, int width) {
  return static_cast<uint32_t>(static_cast<uint64_t>(v) & (width == 4 ? 0xFFFFFFFFull : ((1ull << (8 * width)) - 1)));
}

// What C says: the product (full width for bytes) or the quotient and remainder, truncated.
inline void Expected(const TRoutineCase& r, uint32_t a, uint32_t b, uint32_t& result, uint32_t& remainder) {
  const int64_t x = r.Signed ? AsSigned(a, r.Width) : int64_t(a);
  const int64_t y = r.Signed ? AsSigned(b, r.Width) : int64_t(b);
  if (r.Divide) {
    result = Truncate(x / y, r.ResultWidth);
    remainder = Truncate(x % y, r.Width);
  } else {
    result = Truncate(static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y)), r.ResultWidth);
    remainder = 0;
  }
}

// Device float bits (byte 3 exponent, byte 2 sign and top mantissa bits) to its value.
inline double DeviceValue(uint32_t bits) {
  const int e = static_cast<int>(bits >> 24);
  if (e == 0) return 0.0;
  const double m = std::ldexp(static_cast<double>((bits & 0x7FFFFF) | 0x800000), e - 127 - 23);
  return (bits & 0x800000) ? -m : m;
}

// A value rounded to nearest even into the device format: too small gives zero, too large the
// largest magnitude, as the run-time routines do.
inline uint32_t DeviceBits(double v) {
  if (v == 0.0) return 0;
  const uint32_t sign = v < 0 ? 0x800000u : 0;
  int e = 0;
  const double m = std::frexp(std::fabs(v), &e);
  double scaled = std::nearbyint(std::ldexp(m, 24));
  int biased = e + 126;
  if (scaled == 16777216.0) {
    scaled = 8388608.0;
    ++biased;
  }
  if (biased >= 256) return 0xFF000000u | sign | 0x7FFFFF;
  if (biased <= 0) return 0;
  return static_cast<uint32_t>(biased) << 24 | sign | (static_cast<uint32_t>(scaled) & 0x7FFFFF);
}

// The floating routines of both libraries and the operation of C they carry out.
struct TFloatOp {
  const char* Name;
  double (*Apply)(double, double);
};
inline const TFloatOp kFloatOps[] = {{"add_32x32_fp", [](double a, double b) { return a + b; }},
                                     {"sub_32x32_fp", [](double a, double b) { return a - b; }},
                                     {"mul_32x32_fp", [](double a, double b) { return a * b; }},
                                     {"div_32x32_fp", [](double a, double b) { return a / b; }}};

}  // namespace dedavi::test
