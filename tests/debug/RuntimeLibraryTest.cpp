// The PIC16 run-time library's arithmetic routines, run on operands: every pair for the byte
// routines, edge values and random pairs for the wider ones. The asm bodies are taken from the
// installed math.c, assembled by gpasm and run in our simulator; a few cases also in gpsim.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "HexProgram.h"
#include "Pic16TestProgram.h"
#include "debug/Pic16Simulator.h"
#include "project/TextUtil.h"
#include "support/GpsimCases.h"
#include "support/OutsideTools.h"
#include "support/RuntimeLibraryCases.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;
using namespace test;

// STACK_0..STACK_15 map to kStackBase..kStackBase+15. Operands go to STACK_0 and STACK_4, results
// are read from STACK_0, and remainders from STACK_8.
constexpr unsigned kStackBase = 0x70;  // common RAM of the P16F877A: the scratch registers

// The libraries' own variables, in bank 0 of the harness.
const char* const kLibraryVariables =
    "___fpg equ 0x20\n___fps equ 0x21\n___fpc equ 0x22\n"
    "___DoICPLoAddr equ 0x23\n___DoICPHiAddr equ 0x24\n___DoICPSavePCLATH equ 0x25\n";

// gpasm source: the routine behind "CALL routine; stop: GOTO stop" with the registers it names.
std::string Harness(const std::vector<std::string>& body, const std::vector<std::string>& prelude = {}) {
  // STATUS, PCL, FSR and PCLATH are named by address so the library bodies can refer to them. With
  // an empty prelude, the CALL sits at address 0 and stop at address 1, which is the PC that
  // TRoutineRunner::Run treats as returned.
  std::string src = "\tprocessor p16f877a\n\tradix dec\nSTATUS equ 3\nPCL equ 2\nFSR equ 4\nPCLATH equ 10\n";
  for (unsigned n = 0; n < 16; ++n) src += "STACK_" + std::to_string(n) + " equ " + std::to_string(kStackBase + n) + "\n";
  src += kLibraryVariables;
  src += "\torg 0\n";
  for (const std::string& line : prelude) src += "\t" + line + "\n";
  src += "\tcall routine\nstop:\tgoto stop\nroutine:\n";
  // Lines ending in ':' are labels and stay in the first column; every other line is indented so
  // gpasm reads it as an instruction.
  for (const std::string& line : body) src += (line.back() == ':' ? line : "\t" + line) + "\n";
  // The appended RETURN brings a body that ends without its own return back to stop.
  return src + "\treturn\n\tend\n";
}

// One runner is built per assembled routine and reused for every operand pair, so each Run has to
// reset everything a previous run could have left behind.
class TRoutineRunner {
 public:
  explicit TRoutineRunner(const std::vector<TCodeRecord>& records) : Sim(test::Pic16F877ALayout()) {
    Sim.Records = records;
    Sim.ProgramLoaded();
  }
  // Operands little-endian into STACK_0 and STACK_4; false when the routine did not come back.
  bool Run(uint32_t a, uint32_t b, int width) {
    // The 0x5A fill is also a marker: the float tests later check that STACK_8..STACK_15 still
    // hold it after the routine.
    for (int i = 0; i < 16; ++i) Sim.SetRam(kStackBase + i, 0x5A);  // stale values must not matter
    // Bytes go in little-endian order. For example, a=0x1234 with width 2 gives STACK_0=0x34 and
    // STACK_1=0x12; with width 4 the two operands fill STACK_0..3 and STACK_4..7 exactly.
    for (int i = 0; i < width; ++i) {
      Sim.SetRam(kStackBase + i, (a >> (8 * i)) & 0xFF);
      Sim.SetRam(kStackBase + 4 + i, (b >> (8 * i)) & 0xFF);
    }
    // Without this reset, a run that failed mid-routine would leave return addresses and a PC that
    // the next pair would start from.
    Sim.CallStack.clear();
    Sim.SetPC(0);
    // The 20000-instruction cap turns an endless loop into a false result instead of a hung test.
    // Any nonzero result from ExecuteInstruction also ends the run as a failure.
    for (int guard = 0; guard < 20000; ++guard) {
      if (Sim.ExecuteInstruction() != 0) return false;
      // The routine's return pops back to address 1, the GOTO stop right after the CALL.
      if (Sim.PC == 1) return true;
    }
    return false;
  }
  // Collects width bytes little-endian starting at STACK_first. After 0x34 and 0x12 in STACK_0 and
  // STACK_1, Read(0, 2) gives 0x1234; Read(8, w) fetches a remainder.
  uint32_t Read(unsigned first, int width) {
    uint32_t v = 0;
    for (int i = 0; i < width; ++i) v |= static_cast<uint32_t>(Sim.GetRam(kStackBase + first + i)) << (8 * i);
    return v;
  }
  TPic16Simulator Sim;
};


// The routine bodies are parsed once for the whole suite, and every test assembles into one
// temporary directory, which is removed after the last test.
class RuntimeLibrary : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Both maps are keyed by routine name. The tests index them with the names in kRoutines,
    // kFloatOps and a few literal names.
    Bodies = AsmBodies(std::string(DEDAVI_PROGRAM_DIR) + "/Uses/p16/math.c");
    FloatBodies = AsmBodies(std::string(DEDAVI_PROGRAM_DIR) + "/Uses/p16/math_double.c");
    // The process id in the directory name keeps concurrent runs of the suite from sharing files.
    Dir = fs::temp_directory_path() / ("p16lib_" + std::to_string(getpid()));
    fs::create_directories(Dir);
  }
  static void TearDownTestSuite() { fs::remove_all(Dir); }

  // Assembles a harness; empty when gpasm is missing or fails (the failure is recorded).
  static std::string Assemble(const std::string& name, const std::string& source) {
    const std::string asmFile = (Dir / (name + ".asm")).string(), hex = (Dir / (name + ".hex")).string();
    std::ofstream(asmFile) << source;
    // On failure, the gpasm log and the whole generated source are attached to the test failure.
    // The empty return makes each caller's ASSERT_FALSE(hex.empty()) stop that test.
    if (!testing::RunOutsideTool({"gpasm", "-p", "p16f877a", "-w", "2", "-o", hex, asmFile}, (Dir / "gpasm.txt").string())) {
      std::ifstream log(Dir / "gpasm.txt");
      std::stringstream text;
      text << log.rdbuf();
      ADD_FAILURE() << "gpasm failed on " << name << ":\n" << text.str() << source;
      return {};
    }
    return hex;
  }

  // These are static inline members so every test in the suite sees what SetUpTestSuite filled in.
  static inline std::map<std::string, std::vector<std::string>> Bodies;
  static inline std::map<std::string, std::vector<std::string>> FloatBodies;
  static inline fs::path Dir;
};

// Returns edge values around byte boundaries and around the width's top bit, then 30 random values
// and 10 values below 256, all masked to the width. For width 2, mask is 0xFFFF and top is 0x8000,
// so the list holds 0x7FFF, 0x8000, 0x8001, 0xFFFE and 0xFFFF; 0x10000 masks to 0, so duplicates
// are kept. That makes 59 values and 3481 pairs.
std::vector<uint32_t> Operands(int width, std::mt19937& rng) {
  std::vector<uint32_t> values;
  // Width 4 is handled on its own because shifting 1u by 32 is undefined.
  const uint32_t mask = width == 4 ? 0xFFFFFFFFu : (1u << (8 * width)) - 1;
  const uint32_t top = (mask >> 1) + 1;
  for (uint32_t v : {0u, 1u, 2u, 3u, 7u, 10u, 0x7Fu, 0x80u, 0xFFu, 0x100u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x10000u,
                     top - 1, top, top + 1, mask - 1, mask})
    values.push_back(v & mask);
  // The generator is the caller's, seeded with a fixed value, so the operands repeat from run to
  // run but depend on the order of kRoutines.
  for (int i = 0; i < 30; ++i) values.push_back(rng() & mask);
  for (int i = 0; i < 10; ++i) values.push_back((rng() & 0xFF) & mask);  // small divisors matter
  return values;
}

// Byte routines are tried on all 65536 pairs; wider routines are tried on every pair drawn from
// Operands. Each result is compared with what Expected derives from C semantics.
TEST_F(RuntimeLibrary, ArithmeticRoutinesGiveWhatCSays) {
  if (!testing::OutsideToolAvailable("gpasm")) GTEST_SKIP() << "gpasm is not installed";
  std::mt19937 rng(1234);
  for (const TRoutineCase& r : kRoutines) {
    SCOPED_TRACE(r.Name);
    ASSERT_TRUE(Bodies.count(r.Name)) << "math.c has no asm routine " << r.Name;
    const std::string hex = Assemble(r.Name, Harness(Bodies[r.Name]));
    ASSERT_FALSE(hex.empty());
    TRoutineRunner runner(test::RecordsOfWords(test::ReadHexWords(hex)));
    std::vector<std::pair<uint32_t, uint32_t>> pairs;
    if (r.Width == 1) {
      for (uint32_t a = 0; a < 256; ++a)
        for (uint32_t b = 0; b < 256; ++b) pairs.emplace_back(a, b);
    } else {
      const std::vector<uint32_t> values = Operands(r.Width, rng);
      for (uint32_t a : values)
        for (uint32_t b : values) pairs.emplace_back(a, b);
    }
    int failures = 0;
    for (auto [a, b] : pairs) {
      // Zero divisors are left to DivisionByZeroReturns, since C gives them no value to compare.
      if (r.Divide && b == 0) continue;
      uint32_t result = 0, remainder = 0;
      Expected(r, a, b, result, remainder);
      // A run that does not return ends the whole test, since no result can be read from it.
      ASSERT_TRUE(runner.Run(a, b, r.Width)) << std::hex << a << ", " << b;
      // The quotient or product is read at STACK_0 with ResultWidth bytes and the remainder at
      // STACK_8 with the operand width. For routines that do not divide, the remainder is compared
      // as 0.
      const uint32_t got = runner.Read(0, r.ResultWidth);
      const uint32_t gotRemainder = r.Divide ? runner.Read(8, r.Width) : 0;
      if (got != result || gotRemainder != remainder) {
        ADD_FAILURE() << std::hex << "0x" << a << ", 0x" << b << ": got 0x" << got << " rem 0x" << gotRemainder
                      << ", want 0x" << result << " rem 0x" << remainder;
        // After six mismatches this routine is abandoned to keep the output readable; the loop
        // moves on to the next routine.
        if (++failures > 5) break;
      }
    }
  }
}

// Division by zero has no C value, but it must come back, leaving the scratch registers only.
TEST_F(RuntimeLibrary, DivisionByZeroReturns) {
  if (!testing::OutsideToolAvailable("gpasm")) GTEST_SKIP() << "gpasm is not installed";
  for (const TRoutineCase& r : kRoutines) {
    if (!r.Divide) continue;
    SCOPED_TRACE(r.Name);
    const std::string hex = Assemble(r.Name, Harness(Bodies[r.Name]));
    ASSERT_FALSE(hex.empty());
    TRoutineRunner runner(test::RecordsOfWords(test::ReadHexWords(hex)));
    // The dividend is 1234567 masked to at most three bytes, so std::min keeps the shift below 32.
    // Width 1 gives 1234567 & 0xFF, width 2 gives & 0xFFFF, and width 4 uses & 0xFFFFFF, which
    // leaves 1234567 unchanged. Only the return is checked.
    EXPECT_TRUE(runner.Run(1234567 & ((1u << (8 * std::min(r.Width, 3))) - 1), 0, r.Width));
  }
}

// The same routines in gpsim, an outside reference, on a few operands each: one program per
// routine runs the cases one after another and stops at a label after each.
TEST_F(RuntimeLibrary, GpsimAgreesOnSampleCases) {
  if (!testing::OutsideToolAvailable("gpasm") || !testing::OutsideToolAvailable("gpsim"))
    GTEST_SKIP() << "gpasm or gpsim is not installed";
  const std::vector<std::pair<uint32_t, uint32_t>> samples = {
      {200, 13}, {0xFFFFFFFF, 7}, {0x80000000u, 0xFFFFFFFF}, {123456789, 4321}, {0x8000, 0xFF}};
  for (const TRoutineCase& r : kRoutines) {
    SCOPED_TRACE(r.Name);
    const uint32_t mask = r.Width == 4 ? 0xFFFFFFFFu : (1u << (8 * r.Width)) - 1;
    // The program is built here rather than through Harness because it needs several loads and
    // calls in a row, each followed by its own label.
    std::string src = "\tprocessor p16f877a\n\tradix dec\nSTATUS equ 3\nPCL equ 2\nFSR equ 4\nPCLATH equ 10\n";
    for (unsigned n = 0; n < 16; ++n) src += "STACK_" + std::to_string(n) + " equ " + std::to_string(kStackBase + n) + "\n";
    src += "\torg 0\n";
    for (std::size_t i = 0; i < samples.size(); ++i) {
      for (int k = 0; k < r.Width; ++k) {
        // Each operand byte is loaded with MOVLW/MOVWF after masking to the width. For width 1,
        // the sample {0xFFFFFFFF, 7} loads 255 into STACK_0 and 7 into STACK_4.
        src += "\tmovlw " + std::to_string((samples[i].first & mask) >> (8 * k) & 0xFF) + "\n\tmovwf STACK_" + std::to_string(k) + "\n";
        src += "\tmovlw " + std::to_string((samples[i].second & mask) >> (8 * k) & 0xFF) + "\n\tmovwf STACK_" + std::to_string(4 + k) + "\n";
      }
      src += "\tcall routine\ncase" + std::to_string(i) + ":\n\tnop\n";
    }
    src += "stop:\tgoto stop\nroutine:\n";
    for (const std::string& line : Bodies[r.Name]) src += (line.back() == ':' ? line : "\t" + line) + "\n";
    src += "\treturn\n\tend\n";
    const std::string hex = Assemble(std::string(r.Name) + "_gpsim", src);
    ASSERT_FALSE(hex.empty());
    std::vector<unsigned> registers;
    // STACK_0..STACK_11 cover both the result bytes at 0..3 and the remainder bytes at 8..11;
    // values[i][k] is the byte of STACK_k at case i.
    for (unsigned k = 0; k < 12; ++k) registers.push_back(kStackBase + k);
    const auto values = testing::RunCasesInGpsim(hex, "p16f877a", samples.size(), registers);
    ASSERT_EQ(values.size(), samples.size());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const uint32_t a = samples[i].first & mask, b = samples[i].second & mask;
      uint32_t result = 0, remainder = 0;
      Expected(r, a, b, result, remainder);
      uint32_t got = 0, gotRemainder = 0;
      // The result is rebuilt little-endian from the captured bytes, the same way
      // TRoutineRunner::Read does it.
      for (int k = 0; k < r.ResultWidth; ++k) got |= values[i][k] << (8 * k);
      if (r.Divide)
        for (int k = 0; k < r.Width; ++k) gotRemainder |= values[i][8 + k] << (8 * k);
      EXPECT_EQ(got, result) << std::hex << a << ", " << b;
      EXPECT_EQ(gotRemainder, remainder) << std::hex << a << ", " << b;
    }
  }
}

// --- floating point


uint32_t RandomFloat(std::mt19937& rng, int lowExponent, int highExponent) {
  std::uniform_int_distribution<int> exponent(lowExponent, highExponent);
  return static_cast<uint32_t>(exponent(rng)) << 24 | (rng() & 0xFFFFFF);
}

// Operand pairs that reach the interesting paths: equal and near magnitudes (cancellation),
// far exponents (alignment past the guard bits), zeros, signs, halfway cases.
std::vector<std::pair<uint32_t, uint32_t>> FloatPairs(std::mt19937& rng) {
  // This gives 81 fixed grid pairs, 1500 random pairs, and three pairs for each of 500 values,
  // 3081 pairs in all.
  std::vector<std::pair<uint32_t, uint32_t>> pairs;
  const uint32_t one = 0x7F000000, two = 0x80000000, minusOne = 0x7F800000, half = 0x7E000000;
  for (uint32_t a : {0u, one, minusOne, two, half, 0x7F7FFFFFu, 0x7F000001u, 0x96000000u, 0x9A7FFFFFu})
    for (uint32_t b : {0u, one, minusOne, two, half, 0x7F000001u, 0x67000000u, 0x66FFFFFFu, 0x7E800001u})
      pairs.emplace_back(a, b);
  for (int i = 0; i < 1500; ++i) pairs.emplace_back(RandomFloat(rng, 100, 155), RandomFloat(rng, 100, 155));
  for (int i = 0; i < 500; ++i) {
    const uint32_t a = RandomFloat(rng, 120, 130);
    const uint32_t nudge = rng() % 5;
    // XOR with 0x800000 flips the sign and keeps the magnitude. The nudge of -2..+2 changes only
    // the lowest bits, so a + b nearly cancels.
    pairs.emplace_back(a, (a ^ 0x800000) + nudge - 2);        // near cancellation
    pairs.emplace_back(a, (a & 0xFF000000) | (rng() & 0xFFFFFF));  // same exponent
    // Subtracting 0..29 from the exponent byte keeps the sign and mantissa but shrinks b by up to
    // 2^29. With a's exponent at least 120, the result never drops below 91.
    pairs.emplace_back(a, a - (static_cast<uint32_t>(rng() % 30) << 24));  // far apart
  }
  return pairs;
}

// Every operation in kFloatOps is compared bit for bit with op.Apply on the decoded operands,
// converted back by DeviceBits.
TEST_F(RuntimeLibrary, FloatArithmeticIsCorrectlyRounded) {
  if (!testing::OutsideToolAvailable("gpasm")) GTEST_SKIP() << "gpasm is not installed";
  std::mt19937 rng(99);
  const auto pairs = FloatPairs(rng);
  for (const TFloatOp& op : kFloatOps) {
    SCOPED_TRACE(op.Name);
    ASSERT_TRUE(FloatBodies.count(op.Name)) << "math_double.c has no asm routine " << op.Name;
    const std::string hex = Assemble(op.Name, Harness(FloatBodies[op.Name]));
    ASSERT_FALSE(hex.empty());
    TRoutineRunner runner(test::RecordsOfWords(test::ReadHexWords(hex)));
    int failures = 0;
    for (auto [a, b] : pairs) {
      // Division by zero gets a fixed expectation: 0 when the dividend is zero, otherwise
      // 0xFF7FFFFF carrying the XOR of the two sign bits. That is the same value the overflow test
      // expects beyond the largest result.
      const bool divideByZero = std::string(op.Name) == "div_32x32_fp" && DeviceValue(b) == 0.0;
      const uint32_t want = divideByZero ? (DeviceValue(a) == 0.0 ? 0u : 0xFF7FFFFFu | ((a ^ b) & 0x800000))
                                         : DeviceBits(op.Apply(DeviceValue(a), DeviceValue(b)));
      ASSERT_TRUE(runner.Run(a, b, 4));
      const uint32_t got = runner.Read(0, 4);
      if (got != want) {
        ADD_FAILURE() << std::hex << "0x" << a << ", 0x" << b << ": got 0x" << got << ", want 0x" << want;
        if (++failures > 5) break;
      }
      // The scratch registers above the operands belong to the caller.
      if (std::string(op.Name).find("add") == 0 || std::string(op.Name).find("sub") == 0) {
        for (unsigned r = 8; r < 16; ++r) ASSERT_EQ(runner.Sim.GetRam(kStackBase + r), 0x5A) << "STACK_" << r;
      }
    }
  }
}

TEST_F(RuntimeLibrary, FloatOverflowSaturatesAndUnderflowGivesZero) {
  if (!testing::OutsideToolAvailable("gpasm")) GTEST_SKIP() << "gpasm is not installed";
  struct TCase {
    const char* Name;
    uint32_t A, B, Want;
  };
  const TCase cases[] = {
      {"mul_32x32_fp", 0xF0000000, 0xF0000000, 0xFF7FFFFF},  // far beyond the largest
      {"mul_32x32_fp", 0xF0000000, 0xF0800000, 0xFFFFFFFF},  // the same, negative
      {"mul_32x32_fp", 0x10000000, 0x10000000, 0},           // far below the smallest
      {"div_32x32_fp", 0x10000000, 0xF0000000, 0},
      {"add_32x32_fp", 0xFF7FFFFF, 0xFF7FFFFF, 0xFF7FFFFF},
      {"sub_32x32_fp", 0x01000001, 0x01000000, 0},           // the difference is below the smallest
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string hex = Assemble(c.Name, Harness(FloatBodies[c.Name]));
    ASSERT_FALSE(hex.empty());
    TRoutineRunner runner(test::RecordsOfWords(test::ReadHexWords(hex)));
    ASSERT_TRUE(runner.Run(c.A, c.B, 4));
    EXPECT_EQ(runner.Read(0, 4), c.Want) << std::hex << c.A << ", " << c.B;
  }
}

TEST_F(RuntimeLibrary, FloatComparisonsAnswerInCarryAndZero) {
  if (!testing::OutsideToolAvailable("gpasm")) GTEST_SKIP() << "gpasm is not installed";
  std::mt19937 rng(7);
  auto pairs = FloatPairs(rng);
  pairs.emplace_back(0x00000000, 0x00800000);  // zero and a negative zero
  pairs.emplace_back(0x00123456, 0x00000000);  // an exponent of zero is zero, whatever the rest
  for (const char* name : {"compare_double", "equals_double"}) {
    SCOPED_TRACE(name);
    const std::string hex = Assemble(name, Harness(FloatBodies[name]));
    ASSERT_FALSE(hex.empty());
    TRoutineRunner runner(test::RecordsOfWords(test::ReadHexWords(hex)));
    const bool ordering = std::string(name) == "compare_double";
    for (auto [a, b] : pairs) {
      ASSERT_TRUE(runner.Run(a, b, 4));
      // RAM address 3 is STATUS, as declared in Harness. Bit 2 is Z, which must be set exactly
      // when the values are equal; bit 0 is C, which compare_double must set when x >= y.
      const int status = runner.Sim.GetRam(3);
      const double x = DeviceValue(a), y = DeviceValue(b);
      EXPECT_EQ((status >> 2) & 1, x == y ? 1 : 0) << std::hex << a << ", " << b;
      if (ordering) {
        EXPECT_EQ(status & 1, x >= y ? 1 : 0) << std::hex << a << ", " << b;
      }
      for (unsigned r = 8; r < 16; ++r) ASSERT_EQ(runner.Sim.GetRam(kStackBase + r), 0x5A) << "STACK_" << r;
      // The first failing pair ends the whole test, including the routine that has not run yet.
      if (HasFailure()) return;
    }
  }
}

TEST_F(RuntimeLibrary, FloatConversions) {
  if (!testing::OutsideToolAvailable("gpasm")) GTEST_SKIP() << "gpasm is not installed";
  std::mt19937 rng(5);
  struct TToFloat {
    const char* Name;
    int Width;
    bool Signed;
  };
  for (const TToFloat& c : {TToFloat{"byte2double", 1, false}, TToFloat{"word2double", 2, false},
                            TToFloat{"longword2double", 4, false}, TToFloat{"int2double", 2, true},
                            TToFloat{"longint2double", 4, true}}) {
    SCOPED_TRACE(c.Name);
    const std::string hex = Assemble(c.Name, Harness(FloatBodies[c.Name]));
    ASSERT_FALSE(hex.empty());
    TRoutineRunner runner(test::RecordsOfWords(test::ReadHexWords(hex)));
    std::vector<uint32_t> values = {0, 1, 2, 3, 127, 128, 255, 256, 0x7FFF, 0x8000, 0xFFFF, 0x1000001, 0x1000003,
                                    0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu, 0xFFFFFF80u, 0x00FFFFFF, 0x01FFFFFF};
    // Shifting by 0..31 spreads the values over every bit length from 32 down to 1, so small and
    // large magnitudes both appear.
    for (int i = 0; i < 300; ++i) values.push_back(rng() >> (rng() % 32));
    for (uint32_t v : values) {
      const uint32_t bits = c.Width == 4 ? v : v & ((1u << (8 * c.Width)) - 1);
      // Signed routines read the masked bits as a two's-complement number of the given width.
      const double value = c.Signed ? static_cast<double>(AsSigned(bits, c.Width)) : static_cast<double>(bits);
      ASSERT_TRUE(runner.Run(bits, 0, c.Width));
      // The expected bits come from DeviceBits on the exact value. Inputs wider than 24 bits, such
      // as 0x1000001 and 0x1000003, must therefore round the way DeviceBits does.
      EXPECT_EQ(runner.Read(0, 4), DeviceBits(value)) << std::hex << bits;
      if (HasFailure()) return;
    }
  }
  for (const char* name : {"double2byte", "double2word", "double2longword", "double2int", "double2longint"}) {
    SCOPED_TRACE(name);
    const std::string hex = Assemble(name, Harness(FloatBodies[name]));
    ASSERT_FALSE(hex.empty());
    TRoutineRunner runner(test::RecordsOfWords(test::ReadHexWords(hex)));
    std::vector<uint32_t> values = {0, 0x7F000000, 0x7F800000, 0x7E7FFFFF, 0x7EFFFFFF, 0x9D7FFFFF, 0x9D800000,
                                    0x86480000 /* 200.0 */, 0x86C80000 /* -200.0 */, 0x8E7FFFFF};
    for (int i = 0; i < 300; ++i) values.push_back(RandomFloat(rng, 110, 157));
    for (uint32_t v : values) {
      // The expectation is truncation toward zero, taken as int64 and cut to 32 bits, so -200.0
      // must give 0xFFFFFF38. Four bytes are read for every width, so even double2byte must leave
      // that full value in STACK_0..STACK_3.
      const double t = std::trunc(DeviceValue(v));
      ASSERT_TRUE(runner.Run(v, 0, 4));
      EXPECT_EQ(runner.Read(0, 4), static_cast<uint32_t>(static_cast<int64_t>(t))) << std::hex << v << " " << t;
      if (HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace dedavi
