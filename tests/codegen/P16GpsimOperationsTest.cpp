// Generated comparisons and shifts run in gpsim, an outside reference simulator: every sequence
// must give what C gives on the edge values (signed boundaries, mixed widths, shift counts of 0
// and of the full width or more).

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "P16TestSupport.h"
#include "support/OutsideTools.h"

namespace dedavi::test {
namespace {

namespace fs = std::filesystem;

// 0x40 plus 48 cells ends at 0x6F.
constexpr unsigned kCells = 0x40;      // results: 0x40..0x6F, all in bank 0
constexpr unsigned kCellCount = 48;

// Assembles the generated records with fixed addresses for the operands and runs the program in
// gpsim up to its final loop; returns the result cells, or nothing when a tool failed.
std::vector<unsigned> RunInGpsim(const TNewTVLFile& unit, const std::string& dir, std::string& source) {
  std::ostringstream text;
  // Operands sit 4 bytes apart from 0x20, so a four-byte value in one never overlaps the next.
  text << "\tprocessor p16f877a\n\tradix dec\n#include <p16f877a.inc>\n"
       << "_a equ 0x20\n_b equ 0x24\n_d equ 0x28\n_c equ 0x2C\n_r equ 0x" << std::hex << kCells << std::dec << "\n";
  // STACK_0..STACK_15 take 0x30..0x3F, between the operands and the result cells.
  for (int n = 0; n < 16; ++n) text << "STACK_" << n << " equ 0x" << std::hex << 0x30 + n << std::dec << "\n";
  // Address 4 holds the "done" loop. The program ends with goto done, and the script's breakpoint
  // at 4 stops gpsim there.
  text << "\torg 0\n\tgoto start\n\torg 4\ndone\tgoto done\nstart\n";
  // Only labels and instruction records become source. The mnemonic comes from Ints[1], the first
  // operand from Strs[0] and the optional second from Strs[1].
  for (const TTVLStructure& r : unit) {
    if (r.Kind() == rkLabel) text << r.Strs[0] << "\n";
    if (r.Kind() != rkInstruction) continue;
    text << "\t" << Pic16Instruction(r.Ints[1])->Mnemonic << "\t" << r.Strs[0];
    if (!r.Strs[1].empty()) text << "," << r.Strs[1];
    text << "\n";
  }
  text << "\tgoto done\n\tend\n";
  source = text.str();
  const std::string asmFile = dir + "/ops.asm", hex = dir + "/ops.hex", out = dir + "/gpsim.txt";
  std::ofstream(asmFile) << source;
  // A failing assembler ends the run with no cells.
  if (!testing::RunOutsideTool({"gpasm", "-p", "p16f877a", "-w", "2", "-o", hex, asmFile}, dir + "/gpasm.txt"))
    return {};
  // The script breaks on reaching address 4, runs, dumps the registers and quits.
  std::ofstream(dir + "/run.stc") << "break e 4\nrun\ndump r\nquit\n";
  // gpsim's result is not checked. A failed run shows up as missing cells below, and the 20-second
  // limit stops a program that never reaches the loop.
  testing::RunOutsideTool({"gpsim", "-i", "-p", "p16f877a", hex, "-c", dir + "/run.stc"}, out, std::chrono::seconds(20));
  std::map<unsigned, unsigned> ram;
  std::ifstream in(out);
  std::string line;
  // A dump row has a four-digit hex address, sixteen cells of two hex digits or "--", then
  // whitespace.
  std::regex row(R"(^([0-9a-f]{4}):((?:\s+(?:[0-9a-f]{2}|--)){16})\s)");
  std::smatch m;
  while (std::getline(in, line)) {
    // Removes every prompt that can precede the row on the same line.
    for (std::string::size_type p; (p = line.find("**gpsim> ")) != std::string::npos;) line.erase(p, 9);
    if (!std::regex_search(line, m, row)) continue;
    const unsigned base = static_cast<unsigned>(std::stoul(m[1], nullptr, 16));
    if (ram.count(base)) continue;  // the first dump row of an address is bank 0's
    std::istringstream cells(m[2]);
    std::string cell;
    // Cells shown as "--" count as 0.
    for (unsigned i = 0; cells >> cell; ++i) ram[base + i] = cell == "--" ? 0 : static_cast<unsigned>(std::stoul(cell, nullptr, 16));
  }
  // Without a row for the first result cell, the run is taken as failed.
  if (!ram.count(kCells)) return {};
  std::vector<unsigned> result;
  // A cell missing from the dump reads as 0, since map indexing inserts it.
  for (unsigned i = 0; i < kCellCount; ++i) result.push_back(ram[kCells + i]);
  return result;
}

class P16Gpsim : public P16Fixture {
 protected:
  fs::path dir;

  void SetUp() override {
    if (!testing::OutsideToolAvailable("gpsim") || !testing::OutsideToolAvailable("gpasm"))
      GTEST_SKIP() << "gpsim or gpasm is not installed";
    // The process id keeps concurrent test runs in separate directories.
    dir = fs::temp_directory_path() / ("p16ops_" + std::to_string(getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override {
    // dir stays empty when SetUp skipped before creating it.
    if (!dir.empty()) fs::remove_all(dir);
  }

  // Byte i of the result area, named "_r" for byte 0 and "_r+i" after it.
  TIntermObj* Cell(unsigned i) { return Var(i ? "_r+" + std::to_string(i) : "_r"); }
  // The constant takes v's own type code and size, so it stores the value in v's width.
  void Set(TMIRmachine& list, TIntermObj* v, int64_t value) { list.Assign(v, Const(value, v->TypeCode, v->Size)); }
};

// The value of `bits` read as a `bytes`-wide integer of the given signedness.
int64_t AsInteger(uint64_t bits, int bytes, bool isSigned) {
  const int width = 8 * bytes;
  // A 64-bit shift of 1 by 64 would be undefined, so that width takes all ones.
  const uint64_t mask = width == 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1;
  bits &= mask;
  // Sign extension: for example, 0x80 read as one signed byte gives 0x80 | ~0xFF = -128.
  if (isSigned && (bits >> (width - 1)) & 1) return static_cast<int64_t>(bits | ~mask);
  return static_cast<int64_t>(bits);
}

struct TOperand {
  int32_t Code;
  int32_t Size;
};

struct TComparePair {
  int32_t TypeClass;
  TOperand A, B;
  uint64_t a, b;
};

bool Expected(uint8_t op, const TComparePair& c) {
  // The class taken modulo 3 picks 1, 2 or 4 bytes, and classes from tcShort up compare as signed.
  const int bytes = c.TypeClass % 3 == 0 ? 1 : c.TypeClass % 3 == 1 ? 2 : 4;
  const bool isSigned = c.TypeClass >= tcShort;
  // Each operand is first widened by its own type, then read in the compare's type.
  const auto widen = [&](uint64_t v, TOperand o) {
    // An operand is sign-extended when its own code is tcShort, tcInt or tcLong. A tcShort 0xFF
    // compared as tcInt is -1, while a tcUChar 0xFF compared as tcUInt is 255.
    return static_cast<uint64_t>(AsInteger(v, o.Size, o.Code == tcShort || o.Code == tcInt || o.Code == tcLong));
  };
  const int64_t x = AsInteger(widen(c.a, c.A), bytes, isSigned);
  const int64_t y = AsInteger(widen(c.b, c.B), bytes, isSigned);
  switch (op) {
    case moEq: return x == y;
    case moNe: return x != y;
    case moGt: return x > y;
    case moLt: return x < y;
    case moGe: return x >= y;
    // This covers moLe, the only op left.
    default: return x <= y;
  }
}

TEST_F(P16Gpsim, ComparisonsGiveTheCResultInBothForms) {
  // The position in this array is the bit position in each result cell, the order the failure
  // message lists.
  const uint8_t ops[] = {moEq, moNe, moGt, moLt, moGe, moLe};
  std::vector<TComparePair> pairs;
  struct Shape {
    int32_t typeClass;
    TOperand a, b;
  };
  // Six shapes compare like types; the other six mix a narrower operand into a wider class.
  const Shape shapes[] = {
      {tcUChar, {tcUChar, 1}, {tcUChar, 1}}, {tcShort, {tcShort, 1}, {tcShort, 1}},
      {tcUInt, {tcUInt, 2}, {tcUInt, 2}},    {tcInt, {tcInt, 2}, {tcInt, 2}},
      {tcULong, {tcULong, 4}, {tcULong, 4}}, {tcLong, {tcLong, 4}, {tcLong, 4}},
      {tcInt, {tcShort, 1}, {tcInt, 2}},     {tcInt, {tcInt, 2}, {tcShort, 1}},
      {tcInt, {tcShort, 1}, {tcShort, 1}},   {tcUInt, {tcUChar, 1}, {tcUInt, 2}},
      {tcLong, {tcShort, 1}, {tcLong, 4}},   {tcLong, {tcInt, 2}, {tcShort, 1}},
  };
  // These are zero, the largest positive, the smallest negative, all ones, and one value carrying
  // only a higher byte. Size 1 uses 1 in place of that last value.
  auto edges = [](int size) -> std::vector<uint64_t> {
    if (size == 1) return {0, 1, 0x7F, 0x80, 0xFF};
    if (size == 2) return {0, 0x7FFF, 0x8000, 0xFFFF, 0x0100};
    return {0, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF, 0x00010000};
  };
  // Each shape gives 5 × 5 pairs, 300 pairs in all.
  for (const Shape& s : shapes)
    for (uint64_t a : edges(s.a.Size))
      for (uint64_t b : edges(s.b.Size)) pairs.push_back({s.typeClass, s.a, s.b, a, b});

  // Two cells per pair: bit i of the first from the value form of ops[i], of the second from
  // its jump form.
  auto addPair = [&](TMIRmachine& list, size_t i, unsigned at) {
    const TComparePair& c = pairs[i];
    TIntermObj* a = Var("_a", c.A.Code, c.A.Size);
    TIntermObj* b = Var("_b", c.B.Code, c.B.Size);
    TIntermObj* value = Cell(at);
    TIntermObj* jump = Cell(at + 1);
    // Both cells start at 0 because each bit is only ever ORed in.
    list.Assign(value, Const(0));
    list.Assign(jump, Const(0));
    // The bit patterns are read as signed so that the constant carries the same bytes in the
    // operand's width.
    Set(list, a, AsInteger(c.a, c.A.Size, true));
    Set(list, b, AsInteger(c.b, c.B.Size, true));
    for (int k = 0; k < 6; ++k) {
      const std::string tag = std::to_string(i) + "_" + std::to_string(k);
      TIntermObj* d = Var("_d");
      // Value form: d gets the comparison's result, and a zero d skips the OR that sets bit k.
      TinstMIR* v = list.NewOp3(d, a, b);
      v->Op = ops[k];
      v->TypeClass = c.TypeClass;
      // Labels carry the pair and op index so they stay unique within one program.
      list.IfNotGoto(d, "Lv" + tag);
      TinstMIR* setV = list.NewOp3(value, value, Const(1 << k));
      setV->Op = moOr;
      list.Label("Lv" + tag);
      // Jump form: a true comparison jumps to Lj to set bit k, otherwise the Goto to Ln skips it.
      list.IfCompareGoto(a, b, "Lj" + tag, ops[k])->TypeClass = c.TypeClass;
      list.Goto("Ln" + tag);
      list.Label("Lj" + tag);
      TinstMIR* setJ = list.NewOp3(jump, jump, Const(1 << k));
      setJ->Op = moOr;
      list.Label("Ln" + tag);
    }
  };
  // Words a pair's code takes: a program stays inside the first code page, since the
  // generator leaves page selection to the linker.
  auto wordsOf = [&](size_t i) {
    // Generates the pair alone and counts its instruction records.
    TMIRmachine one;
    gen.Reset();
    addPair(one, i, 0);
    gen.Generate(one);
    size_t words = 0;
    for (const TTVLStructure& r : gen.Unit) words += r.Kind() == rkInstruction;
    return words;
  };
  // A batch takes at most 24 pairs (two cells each) and stops before its words would pass 1900,
  // below the 2048-word first page.
  for (size_t first = 0, last = 0; first < pairs.size(); first = last) {
    size_t words = 0;
    for (last = first; last < pairs.size() && last - first < kCellCount / 2; ++last) {
      const size_t more = wordsOf(last);
      if (words + more > 1900) break;
      words += more;
    }
    TMIRmachine list;
    gen.Reset();
    // Pair i of the batch writes cells 2*(i-first) and the one after.
    for (size_t i = first; i < last; ++i) addPair(list, i, static_cast<unsigned>(2 * (i - first)));
    gen.Generate(list);
    std::string source;
    const std::vector<unsigned> cells = RunInGpsim(gen.Unit, dir.string(), source);
    // Only a completed run returns all 48 cells.
    ASSERT_EQ(cells.size(), kCellCount) << "gpasm or gpsim failed on:\n" << source;
    for (size_t i = first; i < last; ++i) {
      const TComparePair& c = pairs[i];
      unsigned expected = 0;
      for (int k = 0; k < 6; ++k) expected |= Expected(ops[k], c) ? 1u << k : 0;
      const unsigned at = static_cast<unsigned>(2 * (i - first));
      std::ostringstream what;
      what << std::hex << "class " << c.TypeClass << " a=0x" << c.a << " (" << c.A.Size << " bytes) b=0x" << c.b
           << " (" << c.B.Size << " bytes); bits eq ne gt lt ge le";
      EXPECT_EQ(cells[at], expected) << "value form, " << what.str();
      EXPECT_EQ(cells[at + 1], expected) << "jump form, " << what.str();
    }
    // Later batches are not run once one has failed.
    if (HasFailure()) return;
  }
}

struct TShiftCase {
  uint8_t Op;
  int32_t TypeClass;  // 0..5, the width the shift works in
  uint64_t Value;
  int Count;
  bool CountInVariable;  // the counted loop, else the inline forms the constant selects
};

// A left shift by the width or more gives 0. A right shift works on the sign-extended value, so a
// signed class fills with ones and an unsigned one with zeros.
uint64_t ShiftExpected(const TShiftCase& c) {
  const int bytes = c.TypeClass % 3 == 0 ? 1 : c.TypeClass % 3 == 1 ? 2 : 4;
  const int width = 8 * bytes;
  const uint64_t mask = (uint64_t{1} << width) - 1;
  const bool isSigned = c.TypeClass >= tcShort;
  // The value has at most 32 bits and the count at most 40, so the 64-bit shift keeps every bit
  // before masking.
  if (c.Op == moShl) return c.Count >= width ? 0 : (c.Value << c.Count) & mask;
  const int64_t v = AsInteger(c.Value, bytes, isSigned);
  // Capping the count at 63 keeps the int64 shift defined. For example, signed one-byte 0x96
  // (-106) shifted right by 40 gives -1, masked to 0xFF.
  const int n = std::min(c.Count, 63);
  return static_cast<uint64_t>(v >> n) & mask;
}

TEST_F(P16Gpsim, ShiftsByConstantAndVariableCounts) {
  std::vector<TShiftCase> cases;
  // The counts include 0, each byte boundary, and counts at or past the full width.
  const int counts[] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 15, 16, 17, 24, 31, 32, 40};
  for (int32_t typeClass = 0; typeClass < 6; ++typeClass) {
    const int bytes = typeClass % 3 == 0 ? 1 : typeClass % 3 == 1 ? 2 : 4;
    // The negative patterns have their top bit set and the positive ones have it clear.
    const uint64_t negative = bytes == 1 ? 0x96 : bytes == 2 ? 0x9A5C : 0x9A5C3E71;
    const uint64_t positive = bytes == 1 ? 0x5B : bytes == 2 ? 0x5BC3 : 0x5BC3E7A1;
    for (int n : counts) {
      // Counts more than one byte past the width are skipped: up to 16 for one byte, 24 for two
      // and 40 for four.
      if (n > 8 * bytes + 8) continue;
      for (bool variable : {false, true}) {
        // Left shifts test the unsigned classes only. Right shifts test the negative pattern in
        // every class and the positive one in the signed classes.
        if (typeClass < 3) cases.push_back({moShl, typeClass, negative, n, variable});
        cases.push_back({moShr, typeClass, negative, n, variable});
        if (typeClass >= 3) cases.push_back({moShr, typeClass, positive, n, variable});
      }
    }
  }
  // Four cells per case hold the widest result, so 12 cases fit in one program.
  constexpr size_t kPerProgram = kCellCount / 4;
  for (size_t first = 0; first < cases.size(); first += kPerProgram) {
    TMIRmachine list;
    gen.Reset();
    const size_t last = std::min(cases.size(), first + kPerProgram);
    for (size_t i = first; i < last; ++i) {
      const TShiftCase& c = cases[i];
      const int bytes = c.TypeClass % 3 == 0 ? 1 : c.TypeClass % 3 == 1 ? 2 : 4;
      const int32_t code = c.TypeClass;
      TIntermObj* s = Var("_a", code, bytes);
      TIntermObj* d = Var("_d", code, bytes);
      TIntermObj* count = Var("_c");
      // A count assigned right before the shift is handed to it when it is inlined; one
      // assigned earlier stays in its register and takes the loop.
      if (c.CountInVariable) list.Assign(count, Const(c.Count));
      Set(list, s, AsInteger(c.Value, bytes, true));
      // For the constant form the count is assigned directly before the shift, after the operand.
      if (!c.CountInVariable) list.Assign(count, Const(c.Count));
      TinstMIR* shift = list.NewOp3(d, s, count);
      shift->Op = c.Op;
      shift->TypeClass = c.TypeClass;
      const unsigned at = static_cast<unsigned>(4 * (i - first));
      // d's bytes are copied into the case's cells, low byte first.
      for (int k = 0; k < bytes; ++k) list.Assign(Cell(at + static_cast<unsigned>(k)), Var(k ? "_d+" + std::to_string(k) : "_d"));
    }
    gen.Generate(list);
    std::string source;
    const std::vector<unsigned> cells = RunInGpsim(gen.Unit, dir.string(), source);
    ASSERT_EQ(cells.size(), kCellCount) << "gpasm or gpsim failed on:\n" << source;
    for (size_t i = first; i < last; ++i) {
      const TShiftCase& c = cases[i];
      const int bytes = c.TypeClass % 3 == 0 ? 1 : c.TypeClass % 3 == 1 ? 2 : 4;
      uint64_t got = 0;
      const unsigned at = static_cast<unsigned>(4 * (i - first));
      // Rebuilds the value from the high byte down, so cell at+0 is the low byte.
      for (int k = bytes - 1; k >= 0; --k) got = got << 8 | cells[at + static_cast<unsigned>(k)];
      EXPECT_EQ(got, ShiftExpected(c)) << std::hex << (c.Op == moShl ? "shl" : "shr") << " class " << c.TypeClass
                                       << " 0x" << c.Value << std::dec << " by " << c.Count
                                       << (c.CountInVariable ? " (loop)" : " (constant)");
    }
    if (HasFailure()) return;
  }
}

// Four-byte sums where one operand is no four-byte register: a constant, a narrower variable,
// or the other operand being the destination itself.
TEST_F(P16Gpsim, FourByteAddsOfNarrowAndConstantOperands) {
  struct Case {
    TOperand A, B;
    uint64_t a, b;
    bool bConstant;
    bool inPlace;  // d is a
  };
  std::vector<Case> cases;
  // These are the largest positive, all ones, one low byte only, and the smallest negative of four
  // bytes.
  const uint64_t longs[] = {0x7FFFFFFF, 0xFFFFFFFF, 0x000000FF, 0x80000000};
  const std::pair<TOperand, std::vector<uint64_t>> narrow[] = {
      {{tcShort, 1}, {0xFF, 0x7F}}, {{tcInt, 2}, {0xFFFE, 0x1234}}, {{tcUInt, 2}, {0xFFFF}}};
  const uint64_t constants[] = {0xFF, 0x1FF, 0xFFFFFFFF, 0x00FFFF01};
  for (uint64_t a : longs) {
    for (const auto& [type, values] : narrow)
      for (uint64_t b : values) {
        // Each narrow pair is added once into _d and once in place into a.
        cases.push_back({{tcLong, 4}, type, a, b, false, false});
        cases.push_back({{tcLong, 4}, type, a, b, false, true});
      }
    // Constants are added only in place to a long a.
    for (uint64_t k : constants) cases.push_back({{tcLong, 4}, {tcLong, 4}, a, k, true, true});
  }
  for (const auto& [type, values] : narrow)
    for (uint64_t v : values) {
      // A narrow a takes each long constant, then a one-byte signed 0x80 (-128), always into _d.
      for (uint64_t k : constants) cases.push_back({type, {tcLong, 4}, v, k, true, false});
      cases.push_back({type, {tcShort, 1}, v, 0x80, false, false});
    }
  constexpr size_t kPerProgram = kCellCount / 4;
  for (size_t first = 0; first < cases.size(); first += kPerProgram) {
    TMIRmachine list;
    gen.Reset();
    const size_t last = std::min(cases.size(), first + kPerProgram);
    for (size_t i = first; i < last; ++i) {
      const Case& c = cases[i];
      TIntermObj* a = Var("_a", c.A.Code, c.A.Size);
      // A constant b is built as a four-byte tcLong from its signed reading.
      TIntermObj* b = c.bConstant ? Const(AsInteger(c.b, 4, true), tcLong, 4) : Var("_b", c.B.Code, c.B.Size);
      Set(list, a, AsInteger(c.a, c.A.Size, true));
      if (!c.bConstant) Set(list, b, AsInteger(c.b, c.B.Size, true));
      TIntermObj* d = c.inPlace ? a : Var("_d", tcLong, 4);
      list.NewOp3(d, a, b)->TypeClass = tcLong;
      // The op is set on the list's last instruction, the one NewOp3 just appended.
      list[list.Count() - 1]->Op = moAdd;
      const unsigned at = static_cast<unsigned>(4 * (i - first));
      // The result is read from "_a" when in place, otherwise from "_d".
      const std::string name = d->AsmName;
      for (int k = 0; k < 4; ++k)
        list.Assign(Cell(at + static_cast<unsigned>(k)), Var(k ? name + "+" + std::to_string(k) : name));
    }
    gen.Generate(list);
    std::string source;
    const std::vector<unsigned> cells = RunInGpsim(gen.Unit, dir.string(), source);
    ASSERT_EQ(cells.size(), kCellCount) << "gpasm or gpsim failed on:\n" << source;
    for (size_t i = first; i < last; ++i) {
      const Case& c = cases[i];
      const auto widen = [](uint64_t v, TOperand o) {
        return static_cast<uint64_t>(AsInteger(v, o.Size, o.Code == tcShort || o.Code == tcInt || o.Code == tcLong));
      };
      // Operands widen by their own type and a constant adds as its raw pattern, truncated to 32
      // bits. For example, tcShort 0xFF (-1) plus tcShort 0x80 (-128) gives -129, which is
      // 0xFFFFFF7F.
      const uint64_t expected = (widen(c.a, c.A) + (c.bConstant ? c.b : widen(c.b, c.B))) & 0xFFFFFFFF;
      uint64_t got = 0;
      const unsigned at = static_cast<unsigned>(4 * (i - first));
      for (int k = 3; k >= 0; --k) got = got << 8 | cells[at + static_cast<unsigned>(k)];
      EXPECT_EQ(got, expected) << std::hex << "0x" << c.a << " (" << c.A.Size << " bytes) + 0x" << c.b << " ("
                               << (c.bConstant ? "constant" : std::to_string(c.B.Size) + " bytes") << ")"
                               << (c.inPlace ? " in place" : "");
    }
    if (HasFailure()) return;
  }
}

}  // namespace
}  // namespace dedavi::test
