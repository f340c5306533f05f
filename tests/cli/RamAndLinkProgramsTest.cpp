// Programs about RAM placement and start-up: static storage that must start at zero on a chip
// whose RAM powers up holding anything, objects only initialisers reach, frames that hold the
// compiler's own bytes, and programs whose plain scalars would crowd out what pointers reach.
// Each is judged by gpsim, and our simulator must leave the same RAM.

#include "EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

// A program of many generated declarations and statements.
std::string Repeat(int count, const std::function<std::string(int)>& line) {
  std::string text;
  for (int k = 0; k < count; ++k) text += line(k);
  return text;
}

// Many small functions, each with a switch: the switch's value lives in its function's frame,
// overlaid with the other frames, or the 200 of them run out of RAM.
TProgram ManySwitchFunctions() {
  std::string source = Header() + "unsigned char low[80];\nunsigned char high[80];\nunsigned int total;\n";
  source += Repeat(200, [](int k) {
    return "unsigned char s" + std::to_string(k) + "(unsigned char v)\n{\n    switch (v) {\n    case 0: return " +
           std::to_string(k % 50) + ";\n    case 1: return v + 2;\n    default: return 1;\n    }\n}\n";
  });
  for (int g = 0; g < 4; ++g) {
    source += "void group" + std::to_string(g) + "(void)\n{\n";
    source += Repeat(50, [g](int k) {
      const int n = g * 50 + k;
      return "    total += s" + std::to_string(n) + "(low[" + std::to_string(n % 3) + "]);\n";
    });
    source += "}\n";
  }
  source += "void main(void)\n{\n    unsigned char i;\n    for (i = 0; i < 80; i++) { low[i] = i; high[i] = i; }\n";
  source += "    group0();\n    group1();\n    group2();\n    group3();\n    done();\n}\n";
  uint32_t total = 0;
  for (int k = 0; k < 200; ++k) total += k % 3 == 0 ? k % 50 : k % 3 == 1 ? 3 : 1;
  return {"ManySwitchFunctions", source, {{"total", 2, total}, {"high+79", 1, 79}}};
}

// No pointer anywhere: the frame of mix holds only the optimizer's temporaries, which no
// pointer reaches, so it may lie above 0x100 once the globals fill the lower banks.
TProgram NoPointersAtAll() {
  std::string source = Header() + Repeat(200, [](int k) { return "unsigned char g" + std::to_string(k) + ";\n"; });
  source += "unsigned long acc;\nunsigned long mix(unsigned long a, unsigned long b)\n{\n"
            "    return (a * 3) + (b ^ 5) * (a + b);\n}\nvoid main(void)\n{\n";
  source += Repeat(200, [](int k) { return "    g" + std::to_string(k) + " = " + std::to_string(k) + ";\n"; });
  source += "    acc = mix(g10, g199);\n    acc += g0 + g100;\n    done();\n}\n";
  const uint32_t a = 10, b = 199;
  return {"NoPointersAtAll", source, {{"acc", 4, a * 3 + (b ^ 5) * (a + b) + 100}, {"g199", 1, 199}}};
}

// Two 60-byte arrays, a function with an array in its frame and 120 one-byte globals: the
// scalars go to banks 2 and 3, leaving the room below 0x100 to the arrays and the frame.
TProgram ScalarsLeaveLowRamToArrays() {
  std::string source = Header() + "unsigned char a1[60];\nunsigned char a2[60];\n";
  source += Repeat(120, [](int k) { return "unsigned char g" + std::to_string(k) + ";\n"; });
  source += "unsigned int sum;\n"
            "void test(unsigned char n)\n{\n    unsigned char i;\n    unsigned char buf[10];\n"
            "    for (i = 0; i < 10; i++) buf[i] = i + n;\n"
            "    for (i = 0; i < 60; i++) { a1[i] = i + n; a2[i] = a1[i] + buf[i / 6]; }\n"
            "    sum = 0;\n    for (i = 0; i < 60; i++) sum += a2[i];\n}\n"
            "void main(void)\n{\n";
  source += Repeat(120, [](int k) { return "    g" + std::to_string(k) + " = " + std::to_string(k) + ";\n"; });
  source += "    test(g3);\n    sum += g119;\n    done();\n}\n";
  uint32_t sum = 119;
  for (int i = 0; i < 60; ++i) sum += (i + 3) + (i / 6 + 3);
  return {"ScalarsLeaveLowRamToArrays", source, {{"sum", 2, sum}, {"g0", 1, 0}, {"a2+59", 1, 62 + 12}}};
}

std::vector<TProgram> Programs() {
  std::vector<TProgram> p;
  TProgram zeros{"StaticStorageStartsAtZero", Header() + R"(
unsigned char count;
unsigned int total;
unsigned char buf[5];
struct P { unsigned char x; unsigned int y; } pt;
unsigned char seeded = 7;
unsigned char calls;
unsigned char tick(void)
{
    static unsigned char n;
    n++;
    return n;
}
void main(void)
{
    count++;
    total += 3;
    buf[2]++;
    pt.y += 2;
    tick();
    calls = tick();
    seeded++;
    done();
}
)",
                 {{"count", 1, 1}, {"total", 2, 3}, {"buf", 4, 0x00010000}, {"buf+4", 1, 0},
                  {"pt", 3, 0x000200}, {"calls", 1, 2}, {"seeded", 1, 8}}};
  zeros.RamFill = 0x55;
  p.push_back(zeros);
  TProgram unused{"InitialisedGlobalsNobodyUses", Header() + R"(
unsigned char g = 3;
unsigned int ww = 0x1234;
unsigned char *pp = 0;
unsigned char *pg = &g;
struct S { unsigned char a; unsigned int b; } s = { 1, 0x0302 };
long big = -2;
unsigned char r;
void main(void)
{
    r = 7;
    done();
}
)",
                  {{"g", 1, 3}, {"ww", 2, 0x1234}, {"pp", 1, 0}, {"s", 3, 0x030201}, {"big", 4, Bits(-2)}, {"r", 1, 7}}};
  unused.RamFill = 0xAA;
  p.push_back(unused);
  p.push_back({"ObjectsOnlyInitialisersReach", Header() + R"(
unsigned char x, y, rr, r2, x1, x2;
unsigned char *p = &x;
const unsigned char tab[3] = { 1, 2, 3 };
const unsigned char *cp = &tab[1];
struct Q { unsigned char a; unsigned char *p; } q = { 1, &x1 };
unsigned char *tbl[2] = { &x2, &x2 };
void unused(void)
{
    static unsigned char *q = &y;
    *q = 1;
}
void main(void)
{
    *p = 9;
    rr = *p;
    r2 = *cp;
    *q.p = 4;
    *tbl[1] = 5;
    done();
}
)",
               {{"x", 1, 9}, {"rr", 1, 9}, {"r2", 1, 2}, {"y", 1, 0}, {"x1", 1, 4}, {"x2", 1, 5}}});
  p.push_back({"InitialisedArrayOfFunctionPointers", Header() + R"(
typedef unsigned char (*op_t)(unsigned char);
unsigned char add1(unsigned char v) { return v + 1; }
unsigned char dbl(unsigned char v) { return v + v; }
unsigned char sq(unsigned char v) { return v * v; }
unsigned char (*ops[3])(unsigned char) = { add1, dbl, sq };
unsigned char r0, r1, r2, r3, r4, r5;
struct H { unsigned char tag; op_t fn; } h = { 9, dbl };
struct H *ph = &h;
op_t pick(unsigned char k)
{
    return ops[k];
}
unsigned char apply(op_t f, unsigned char v)
{
    return f(v) + 100;
}
void main(void)
{
    unsigned char i;
    for (i = 0; i < 3; i++) {
        if (i == 0) r0 = ops[i](i + 5);
        if (i == 1) r1 = ops[i](i + 5);
        if (i == 2) r2 = ops[i](i + 5);
    }
    r3 = pick(1)(20);
    r4 = ph->fn(3);
    r5 = apply(add1, 4);
    done();
}
)",
               {{"r0", 1, 6}, {"r1", 1, 12}, {"r2", 1, 49}, {"r3", 1, 40}, {"r4", 1, 6}, {"r5", 1, 105}}});
  // The temporaries of test follow its declared locals; buf, used through subscripts alone,
  // must count with its ten bytes.
  p.push_back({"LocalArrayKeepsItsBytes", Header() + R"(
unsigned char a1[60];
unsigned char a2[60];
unsigned int sum;
void test(unsigned char n)
{
    unsigned char i;
    unsigned char buf[10];
    for (i = 0; i < 60; i++) { a1[i] = i + n; buf[i % 10] = i; a2[i] = a1[i] * 2 + buf[i % 10] - i; }
    sum = 0;
    for (i = 0; i < 60; i++) sum += a2[i];
}
void main(void)
{
    test(3);
    done();
}
)",
               {{"sum", 2, 3900}, {"a2", 1, 6}}});
  p.push_back(ManySwitchFunctions());
  p.push_back(NoPointersAtAll());
  p.push_back(ScalarsLeaveLowRamToArrays());
  return p;
}

class RamAndLinkPrograms : public EndToEndFixture {};

TEST_P(RamAndLinkPrograms, BuildsAndRunsAsCSays) { BuildAndRun(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Programs, RamAndLinkPrograms, ::testing::ValuesIn(OnEveryDevice(Programs())),
                         [](const auto& info) { return info.param.Name; });

// Every row of the listing's variable table names what lives at its address, the spill area of
// a function's temporaries included.
TEST_F(RamAndLinkPrograms, ListingNamesEveryVariableRow) {
  const TProgram program{"ListingRows", Header() + R"(
unsigned long a, b, r;
unsigned long test(unsigned long x, unsigned long y)
{
    return (x * 3) + (y ^ 5) * (x + y);
}
void main(void)
{
    a = 10; b = 199;
    r = test(a, b);
    done();
}
)",
                         {}};
  Build(program);
  if (HasFailure()) return;
  const std::string lst = TBuildTestFolder::Read(Dir.Root + "prog/ListingRows.lst");
  bool in = false;
  int rows = 0;
  for (const std::string& line : SplitLines(lst)) {
    if (line.find("**") != std::string::npos) in = line.find("Variables") != std::string::npos;
    if (!in || line.empty() || line[0] != '$') continue;
    ++rows;
    EXPECT_TRUE(std::regex_match(line, std::regex(R"(\$[0-9A-F]{4}\t\t\S+)"))) << "a row without a name: " << line;
  }
  EXPECT_GT(rows, 0) << lst;
  EXPECT_NE(lst.find("FLOC_test+"), std::string::npos) << "the temporaries' spill area is not listed\n" << lst;
}

}  // namespace
}  // namespace dedavi::endtoend
