// The PIC18 run-time library's routines in gpsim, an outside reference: the asm bodies of the
// installed units, assembled by gpasm for a PIC18F452, each run on edge and random operands.
// One program per routine runs its cases one after another and stops at a label after each.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <random>

#include "support/GpsimCases.h"
#include "support/OutsideTools.h"
#include "support/RuntimeLibraryCases.h"

namespace dedavi::test {
namespace {

namespace fs = std::filesystem;

// Access RAM: the scratch registers, then the float routines' own variables.
constexpr unsigned kStackBase = 0x00;
// Address of STATUS, read back after the comparison routines so that their carry and zero flags
// can be checked.
constexpr unsigned kStatus = 0xFD8;

// The assembled program includes no device header, so the registers the bodies name are given as
// equates. The float routines' own cells sit at 0x20 and up, clear of the 16 scratch registers
// from 0x00.
const char* const kRegisters =
    "STATUS equ 0xFD8\nWREG equ 0xFE8\nPRODL equ 0xFF3\nPRODH equ 0xFF4\nPCL equ 0xFF9\nPCLATH equ 0xFFA\n"
    "PCLATU equ 0xFFB\n___fpg equ 0x20\n___fps equ 0x21\n___fpc equ 0x22\n";

// Two operands of up to four bytes each, written little-endian into the scratch registers.
struct TCase {
  uint32_t A = 0, B = 0;
};

class Pic18RuntimeLibrary : public ::testing::Test {
 protected:
  // Asm bodies are keyed by routine name. Units read later overwrite an earlier body of the same
  // name.
  static void SetUpTestSuite() {
    const std::string lib = std::string(DEDAVI_PROGRAM_DIR) + "/Uses/p18/";
    Bodies = AsmBodies(lib + "math.c");
    for (auto& [name, body] : AsmBodies(lib + "math_double.c")) Bodies[name] = body;
    for (auto& [name, body] : AsmBodies(lib + "icall.c")) Bodies[name] = body;
    // The signed products' low halves are the unsigned ones: those routines call them.
    Bodies["Mul_16X16_S"] = Bodies["Mul_16X16_U"];
    Bodies["mul_32x32_s"] = Bodies["mul_32x32_u"];
    // The directory name carries the process id, so concurrent test processes do not overwrite
    // each other's files.
    Dir = fs::temp_directory_path() / ("p18lib_" + std::to_string(getpid()));
    fs::create_directories(Dir);
  }
  static void TearDownTestSuite() { fs::remove_all(Dir); }

  // Each test is skipped, rather than failed, when either outside tool is missing.
  void SetUp() override {
    if (!testing::OutsideToolAvailable("gpasm") || !testing::OutsideToolAvailable("gpsim"))
      GTEST_SKIP() << "gpasm or gpsim is not installed";
  }

  // Runs `routine` on each case (A into STACK_0.., B into STACK_4.., `width` bytes each) and
  // gives, per case, the registers `read` held when it came back.
  static std::vector<std::vector<unsigned>> Run(const std::string& routine, const std::vector<TCase>& cases, int width,
                                                const std::vector<unsigned>& read) {
    // On a missing body or a gpasm failure the result stays empty, so the callers' size assertions
    // fail.
    std::vector<std::vector<unsigned>> results;
    if (!Bodies.count(routine)) {
      ADD_FAILURE() << "no asm routine " << routine;
      return results;
    }
    std::string src = std::string("\tprocessor p18f452\n\tradix dec\n") + kRegisters;
    for (unsigned n = 0; n < 16; ++n) src += "STACK_" + std::to_string(n) + " equ " + std::to_string(kStackBase + n) + "\n";
    src += "\torg 0\n";
    for (size_t i = 0; i < cases.size(); ++i) {
      // Every scratch register is filled with 0x5A before each case, so a value left by the
      // previous case cannot pass as a result.
      for (unsigned n = 0; n < 16; ++n) src += "\tmovlw 0x5A\n\tmovwf STACK_" + std::to_string(n) + "\n";
      for (int k = 0; k < width; ++k) {
        // Shift binds tighter than &, so this is byte k of A. For A = 0x1234 and width 2, STACK_0
        // gets 52 and STACK_1 gets 18.
        src += "\tmovlw " + std::to_string(cases[i].A >> (8 * k) & 0xFF) + "\n\tmovwf STACK_" + std::to_string(k) + "\n";
        src += "\tmovlw " + std::to_string(cases[i].B >> (8 * k) & 0xFF) + "\n\tmovwf STACK_" + std::to_string(4 + k) + "\n";
      }
      // The caseN label right after the call is where the simulator run stops to read the
      // registers for case N.
      src += "\tcall routine\ncase" + std::to_string(i) + ":\n\tnop\n";
    }
    // After the last case the program spins at stop, so execution never falls into the routine's
    // body. Body lines ending in ':' stay at column 0 as labels and all others are indented.
    src += "stop:\tgoto stop\nroutine:\n";
    for (const std::string& line : Bodies[routine]) src += (line.back() == ':' ? line : "\t" + line) + "\n";
    // The trailing return covers a body that falls off its end.
    src += "\treturn\n\tend\n";

    const std::string asmFile = (Dir / (routine + ".asm")).string(), hex = (Dir / (routine + ".hex")).string();
    std::ofstream(asmFile) << src;
    // When assembly fails, gpasm's log is added to the failure message.
    if (!testing::RunOutsideTool({"gpasm", "-p", "p18f452", "-w", "2", "-o", hex, asmFile}, (Dir / "gpasm.txt").string())) {
      std::ifstream log(Dir / "gpasm.txt");
      std::stringstream text;
      text << log.rdbuf();
      ADD_FAILURE() << "gpasm failed on " << routine << ":\n" << text.str();
      return results;
    }
    // One vector per case, holding the values of the registers in `read` in the same order.
    return testing::RunCasesInGpsim(hex, "p18f452", cases.size(), read);
  }

  // Assembles `width` bytes little-endian from `first`. Registers {0x34, 0x12} with first 0 and
  // width 2 give 0x1234.
  static uint32_t Bytes(const std::vector<unsigned>& regs, int first, int width) {
    uint32_t v = 0;
    for (int k = 0; k < width; ++k) v |= regs[static_cast<size_t>(first + k)] << (8 * k);
    return v;
  }

  // Shared by every test in the suite. The indirect-call test adds its own entry here.
  static inline std::map<std::string, std::vector<std::string>> Bodies;
  static inline fs::path Dir;
};

std::vector<unsigned> Registers(unsigned first, unsigned count) {
  std::vector<unsigned> r;
  for (unsigned n = 0; n < count; ++n) r.push_back(first + n);
  return r;
}

TEST_F(Pic18RuntimeLibrary, IntegerRoutinesGiveWhatCSays) {
  std::mt19937 rng(18);
  for (const TRoutineCase& r : kRoutines) {
    SCOPED_TRACE(r.Name);
    // Width 4 is special-cased because shifting 1u by 32 is undefined. For width 2, mask is 0xFFFF
    // and top is 0x8000, the sign bit, so the edge values include 0x7FFF, 0x8000 and 0xFFFF.
    const uint32_t mask = r.Width == 4 ? 0xFFFFFFFFu : (1u << (8 * r.Width)) - 1;
    const uint32_t top = (mask >> 1) + 1;
    std::vector<TCase> cases;
    for (uint32_t a : {0u, 1u, 7u, 200u, top - 1, top, mask, 0x12345678u & mask})
      for (uint32_t b : {1u, 3u, 13u, 0xFFu & mask, top, mask}) cases.push_back({a & mask, b & mask});
    // B is shifted right by a random amount so that divisors of many sizes occur.
    for (int i = 0; i < 12; ++i) cases.push_back({rng() & mask, (rng() >> (rng() % 24)) & mask});
    for (TCase& c : cases)
      if (c.B == 0) c.B = 1;
    // Twelve registers are read: the result from STACK_0, and for division routines the remainder
    // from STACK_8.
    const auto results = Run(r.Name, cases, r.Width, Registers(kStackBase, 12));
    ASSERT_EQ(results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      uint32_t result = 0, remainder = 0;
      Expected(r, cases[i].A, cases[i].B, result, remainder);
      EXPECT_EQ(Bytes(results[i], 0, r.ResultWidth), result) << std::hex << cases[i].A << ", " << cases[i].B;
      if (r.Divide) EXPECT_EQ(Bytes(results[i], 8, r.Width), remainder) << std::hex << cases[i].A << ", " << cases[i].B;
    }
  }
}

TEST_F(Pic18RuntimeLibrary, FloatArithmeticIsCorrectlyRounded) {
  std::mt19937 rng(99);
  std::vector<TCase> cases;
  // These constants are the device format's 1, −1 and 0.5.
  const uint32_t one = 0x7F000000, minusOne = 0x7F800000, half = 0x7E000000;
  for (uint32_t a : {one, minusOne, half, 0x7F7FFFFFu, 0x96000000u})
    for (uint32_t b : {one, minusOne, 0x7F000001u, 0x67000000u, 0x7E800001u}) cases.push_back({a, b});
  for (int i = 0; i < 30; ++i) {
    // The top byte is drawn from 100..155 and the low 24 bits at random.
    const auto random = [&] { return (100u + rng() % 56) << 24 | (rng() & 0xFFFFFF); };
    cases.push_back({random(), random()});
  }
  for (const TFloatOp& op : kFloatOps) {
    SCOPED_TRACE(op.Name);
    const auto results = Run(op.Name, cases, 4, Registers(kStackBase, 4));
    ASSERT_EQ(results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      // The expected bits come from doing the operation on the host values and converting back
      // with DeviceBits.
      const uint32_t want = DeviceBits(op.Apply(DeviceValue(cases[i].A), DeviceValue(cases[i].B)));
      EXPECT_EQ(Bytes(results[i], 0, 4), want) << std::hex << cases[i].A << ", " << cases[i].B;
    }
  }
}

TEST_F(Pic18RuntimeLibrary, FloatComparisonsAnswerInCarryAndZero) {
  std::vector<TCase> cases{{0x7F000000, 0x7F000000}, {0x7F000000, 0x7F800000}, {0x7F800000, 0x7F000000},
                           {0x80000000, 0x7F7FFFFF}, {0, 0x00800000},         {0x00123456, 0},
                           {0x81800000, 0x81000000}, {0x7E000000, 0x7F000000}};
  for (const char* name : {"compare_double", "equals_double"}) {
    SCOPED_TRACE(name);
    const auto results = Run(name, cases, 4, {kStatus});
    ASSERT_EQ(results.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
      const double x = DeviceValue(cases[i].A), y = DeviceValue(cases[i].B);
      // STATUS bit 2 (Z) must be set exactly when the values are equal. For compare_double, bit 0
      // (C) must be set exactly when x >= y.
      EXPECT_EQ((results[i][0] >> 2) & 1, x == y ? 1u : 0u) << std::hex << cases[i].A << ", " << cases[i].B;
      if (std::string(name) == "compare_double")
        EXPECT_EQ(results[i][0] & 1, x >= y ? 1u : 0u) << std::hex << cases[i].A << ", " << cases[i].B;
    }
  }
}

TEST_F(Pic18RuntimeLibrary, FloatConversions) {
  struct TConversion {
    const char* ToDouble;
    const char* FromDouble;
    int Width;
    bool Signed;
  };
  const TConversion conversions[] = {{"byte2double", "double2byte", 1, false},
                                     {"word2double", "double2word", 2, false},
                                     {"longword2double", "double2longword", 4, false},
                                     {"int2double", "double2int", 2, true},
                                     {"longint2double", "double2longint", 4, true}};
  for (const TConversion& c : conversions) {
    SCOPED_TRACE(c.ToDouble);
    // The mask trims each test value to the width; for a byte, 0xFFFFFF80 becomes 0x80.
    const uint32_t mask = c.Width == 4 ? 0xFFFFFFFFu : (1u << (8 * c.Width)) - 1;
    std::vector<TCase> cases;
    for (uint32_t v : {0u, 1u, 3u, 127u, 128u, 255u, 0x7FFFu, 0x8000u, 0xFFFFu, 0x1000003u, 0x7FFFFFFFu, 0xFFFFFF80u})
      cases.push_back({v & mask, 0});
    const auto toDouble = Run(c.ToDouble, cases, c.Width, Registers(kStackBase, 4));
    ASSERT_EQ(toDouble.size(), cases.size());
    std::vector<TCase> back;
    std::vector<bool> exact;
    for (size_t i = 0; i < cases.size(); ++i) {
      // For signed widths the operand is first read as a signed value of its width by AsSigned.
      const double value = c.Signed ? static_cast<double>(AsSigned(cases[i].A, c.Width)) : double(cases[i].A);
      EXPECT_EQ(Bytes(toDouble[i], 0, 4), DeviceBits(value)) << std::hex << cases[i].A;
      back.push_back({DeviceBits(value), 0});
      // The value is marked exact when the device format gives back the same number. Only those
      // cases are checked on the way back.
      exact.push_back(DeviceValue(DeviceBits(value)) == value);
    }
    // Back again: the same integer for every value the format holds exactly.
    const auto fromDouble = Run(c.FromDouble, back, 4, Registers(kStackBase, 4));
    ASSERT_EQ(fromDouble.size(), back.size());
    for (size_t i = 0; i < back.size(); ++i)
      if (exact[i]) EXPECT_EQ(Bytes(fromDouble[i], 0, c.Width), cases[i].A) << std::hex << back[i].A;
  }
}

TEST_F(Pic18RuntimeLibrary, IndirectCallJumpsToTheAddressAndReturnsToTheCaller) {
  // A target at a known byte address sets STACK_9 and returns through the dispatcher's caller.
  std::string target = "routine_target";
  // The target body jumps over code placed at 0x400, stores the byte address 0x000400 into
  // STACK_0..2, and then runs into the dispatcher's body.
  Bodies[target] = {"goto over", "org 0x400", "target:", "movlw 0x77", "movwf STACK_9", "return", "over:",
                    "movlw 0x00", "movwf STACK_0", "movlw 0x04", "movwf STACK_1", "clrf STACK_2"};
  for (const std::string& line : Bodies["____DoIFC"]) Bodies[target].push_back(line);
  // Width 0 writes no operands. STACK_9 can read 0x77 only if the dispatcher jumped to 0x400, and
  // the run only reaches case0 if the target's return went back to the caller.
  const auto results = Run(target, {{0, 0}}, 0, {kStackBase + 9});
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0][0], 0x77u);
}

}  // namespace
}  // namespace dedavi::test
