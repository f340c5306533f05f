// Initializers: values of scalars, arrays, strings, nested aggregates, bit-field groups and
// addresses, and the messages of wrong initializers.

#include <gtest/gtest.h>

#include "CompileText.h"

namespace dedavi {
namespace {

using testing::CompileText;
using Bytes = std::vector<uint8_t>;

// The global named by Name must hold exactly Expected as its InitBytes, with multibyte scalars
// least significant byte first.
struct BytesCase {
  const char* Text;
  const char* Name;
  Bytes Expected;
};

// Traced values: int -1 becomes FF FF; unsigned char 300 keeps 300 - 256 = 44 and 2.9 is cut to 2;
// in F, 7 | 1 << 3 = 0x0F; in the first-fit case d = 6 goes into the first group at bit 7, so 1 |
// 2 << 4 | 6 << 7 = 0x0321 gives bytes 21 03 and c = 345 = 0x159 gives 59 01; in n, -1 in four
// bits is 0xF and 9 << 4 adds 0x90.
TEST(Initializers, AggregateBytes) {
  const BytesCase cases[] = {
      {"int a[] = { 1, 2, -1 };", "a", {1, 0, 2, 0, 0xFF, 0xFF}},
      {"char s[] = \"abc\";", "s", {'a', 'b', 'c', 0}},
      {"char s[6] = \"ab\";", "s", {'a', 'b', 0, 0, 0, 0}},
      {"char s[] = { \"hi\" };", "s", {'h', 'i', 0}},
      {"int a[4] = { 7 };", "a", {7, 0, 0, 0, 0, 0, 0, 0}},
      {"unsigned char c[2] = { 300, 2.9 };", "c", {44, 2}},
      {"long l[1] = { 0x12345678 };", "l", {0x78, 0x56, 0x34, 0x12}},
      {"float f[1] = { 1 };", "f", {0, 0, 0, 0x7F}},
      {"int m[2][2] = { { 1, 2 }, { 3 } };", "m", {1, 0, 2, 0, 3, 0, 0, 0}},
      {"int m[2][2] = { 1, 2, 3, 4 };", "m", {1, 0, 2, 0, 3, 0, 4, 0}},
      {"char names[][3] = { \"ab\", \"c\" };", "names", {'a', 'b', 0, 'c', 0, 0}},
      {"struct P { char x; int y; } p = { 1, 2 };", "p", {1, 2, 0}},
      {"struct P { char x; int y; }; struct P pts[] = { { 1, 2 }, { 3, 4 } };", "pts", {1, 2, 0, 3, 4, 0}},
      {"struct P { char x; int y; }; struct P pts[2] = { 1, 2, 3 };", "pts", {1, 2, 0, 3, 0, 0}},
      {"struct L { char n; char t[2]; } l = { 1, { 2, 3 } };", "l", {1, 2, 3}},
      {"union U { char c; long l; } u = { 5 };", "u", {5, 0, 0, 0}},
      {"struct B { unsigned a:3; unsigned b:6; unsigned c:9; } b = { 1, 2, 3 };", "b", {0x11, 0, 3, 0}},
      {"struct F { unsigned a:3; unsigned b:5; char c; } f = { 7, 1.9, 9 };", "f", {0x0F, 9}},
      // Values follow declaration order even where first-fit packing puts a field in an earlier group.
      {"struct { unsigned a:4, b:3, c:12, d:3; } s = { 1, 2, 345, 6 };", "s", {0x21, 0x03, 0x59, 0x01}},
      {"struct { unsigned a:4; unsigned char x; unsigned b:12; unsigned c:4; } t = { 1, 2, 3, 4 };", "t",
       {0x31, 0x00, 2, 4}},
      {"struct { signed a:4; int b:4; } n = { -1, 9 };", "n", {0x9F}},
      {"union { unsigned a:4; unsigned char c; } u = { 21 };", "u", {5}},
      {"union { unsigned char c; unsigned a:4; } u = { 21 };", "u", {21}},
      {"enum { TWO = 2 }; const int k = 3; int v[2] = { TWO * k, sizeof(long) };", "v", {6, 0, 4, 0}},
  };
  for (const BytesCase& c : cases) {
    CompileText unit(c.Text);
    TIntermObj* x = unit.Global(c.Name);
    ASSERT_NE(x, nullptr) << c.Text;
    EXPECT_EQ(x->InitBytes, c.Expected) << c.Text;
    // The number of bytes must equal the object's size, so a short list is padded with zeros, as
    // in int a[4] = { 7 } giving eight bytes.
    EXPECT_EQ(static_cast<int32_t>(x->InitBytes.size()), unit.Size(x)) << c.Text;
    EXPECT_TRUE(unit.Messages.empty()) << c.Text << " " << unit.All();
    // The checked object must be the last entry of InitializedData, so initialized objects
    // declared before it in the same text, such as k in the enum case, come earlier in the table.
    ASSERT_FALSE(unit.Tables().InitializedData.empty()) << c.Text;
    EXPECT_EQ(unit.Tables().InitializedData.back(), x) << c.Text;
  }
}

// Value holds the converted number and ValueBytes its four bytes: 0x1FF keeps only 0xFF for an
// unsigned char, 2.7 becomes 2, 'A' + 1 is 66, and float -1 sets bit 7 of the third byte above
// exponent byte 7F. A null pointer leaves InitList empty but still counts as one of the six
// initialized objects.
TEST(Initializers, ScalarValues) {
  CompileText unit("int i = -2; unsigned char c = 0x1FF; float f = -1; int t = 2.7; long l = 'A' + 1; char *n = 0;");
  EXPECT_EQ(unit.Global("i")->Value, -2);
  EXPECT_EQ(unit.Global("i")->ValueBytes, (std::array<uint8_t, 4>{0xFE, 0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(unit.Global("c")->Value, 0xFF);
  EXPECT_EQ(unit.Global("f")->ValueBytes, (std::array<uint8_t, 4>{0, 0, 0x80, 0x7F}));
  EXPECT_EQ(unit.Global("t")->Value, 2);
  EXPECT_EQ(unit.Global("l")->Value, 66);
  EXPECT_TRUE(unit.Global("n")->InitList.empty());
  EXPECT_EQ(unit.Tables().InitializedData.size(), 6u);
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
}

// Address initializers are kept as symbol objects in InitList rather than bytes, and their offsets
// count bytes: a[2] of int is _a+4, a + 1 is _a+2, and s.i follows the one-byte c at _s+1.
TEST(Initializers, AddressesGoToInitList) {
  CompileText unit(
      "int x; int a[4]; struct S { char c; int i; } s; void f(void);\n"
      "int *p = &x; int *q = &a[2]; int *r = a + 1; int *t = &s.i; void (*fp)(void) = f;\n"
      "int *table[3] = { &x, a, 0 };");
  // Returns null rather than indexing past the end when the global is missing or has fewer than k
  // + 1 entries.
  auto address = [&](const char* name, size_t k = 0) -> TIntermObj* {
    TIntermObj* o = unit.Global(name);
    return o && o->InitList.size() > k ? o->InitList[k] : nullptr;
  };
  ASSERT_NE(address("p"), nullptr);
  EXPECT_EQ(address("p")->AsmName, "_x");
  EXPECT_EQ(address("p")->TypeLink, unit.Global("x"));
  EXPECT_EQ(address("q")->AsmName, "_a+4");
  EXPECT_EQ(address("r")->AsmName, "_a+2");
  EXPECT_EQ(address("t")->AsmName, "_s+1");
  EXPECT_EQ(address("fp")->AsmName, "_f");
  // The address of a function has size 3, one byte more than the data pointers' addresses checked
  // elsewhere.
  EXPECT_EQ(unit.Size(address("fp")), 3);
  TIntermObj* table = unit.Global("table");
  ASSERT_EQ(table->InitList.size(), 3u);
  EXPECT_EQ(table->InitList[1]->AsmName, "_a");
  // A 0 entry in the address table is kept as a constant with Value 0, so the table still has
  // three entries.
  EXPECT_EQ(table->InitList[2]->Value, 0);
  EXPECT_TRUE(table->InitBytes.empty());  // addresses are known only when linked
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
}

struct AddressCase {
  const char* Text;
  const char* Name;
  const char* Address;
};

// Casts, elements and members of addresses name the byte they point at.
TEST(Initializers, AddressesOfCastsElementsAndMembers) {
  // Offsets follow the cast type and element sizes: (unsigned int *)&tt + 1 steps two bytes to
  // _tt+2; &m[1][2] is (1 * 3 + 2) * 2 = 10; struct P is three bytes, so &sa[1].b is 3 + 1 = 4.
  const AddressCase cases[] = {
      {"unsigned long tt; unsigned char *p = (unsigned char *)&tt + 1;", "p", "_tt+1"},
      {"unsigned long tt; unsigned int *p = (unsigned int *)&tt + 1;", "p", "_tt+2"},
      {"int a[4]; int *p = &a[1] + 1;", "p", "_a+4"},
      {"int m[2][3]; int *p = &m[1][2];", "p", "_m+10"},
      {"struct P { char a; int b; } sa[2]; int *p = &sa[1].b;", "p", "_sa+4"},
      {"struct P { char a; int b; } s; unsigned char *p = (unsigned char *)&s + 2;", "p", "_s+2"},
      {"const unsigned char cc = 5; const unsigned char *p = &cc;", "p", "_cc"},
      {"const int t[3] = { 1, 2, 3 }; const int *p = &t[2];", "p", "_t+4"},
      {"const char *p = (const char *)\"Boot\";", "p", "lstr_1_demo"},
  };
  for (const AddressCase& c : cases) {
    // The third argument names the unit, and that name appears in the string object's name, as
    // lstr_1_demo shows.
    CompileText unit(c.Text, TFamily::Pic16, "demo");
    TIntermObj* p = unit.Global(c.Name);
    ASSERT_NE(p, nullptr) << c.Text;
    ASSERT_EQ(p->InitList.size(), 1u) << c.Text << " " << unit.All();
    EXPECT_EQ(p->InitList[0]->AsmName, c.Address) << c.Text;
    EXPECT_TRUE(unit.Messages.empty()) << c.Text << " " << unit.All();
  }
}

// Taking the address of a const scalar creates a program-memory table function named ?table___w;
// (void *)0 stays a plain Value of 0 with no address entry.
TEST(Initializers, ConstantsWhoseAddressIsTakenGetAProgramMemoryTable) {
  CompileText unit("const unsigned int w = 0x1234; const unsigned int *p = &w; void *n = (void *)0;");
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
  EXPECT_NE(unit.Function("?table___w"), nullptr);
  EXPECT_TRUE(unit.Global("n")->InitList.empty());
  EXPECT_EQ(unit.Global("n")->Value, 0);
}

// A string for a pointer to const becomes a read-only global with the unit's file name, three
// bytes for "hi" and its terminator; one for a plain char pointer becomes a four-byte RAM array
// whose characters sit in InitList. One counter numbers both, giving 1 and 2.
TEST(Initializers, StringsForPointersBecomeArrays) {
  CompileText unit("const char *msg = \"hi\"; char *buf = \"abc\";", TFamily::Pic16, "demo");
  TIntermObj* rom = unit.Global("lstr_1_demo");
  TIntermObj* ram = unit.Global("lstr2_demo");
  ASSERT_NE(rom, nullptr) << unit.All();
  ASSERT_NE(ram, nullptr);
  EXPECT_EQ(rom->Storage, skReadOnly);
  EXPECT_EQ(rom->FileName, "demo.c");
  EXPECT_EQ(unit.Size(rom), 3);
  EXPECT_EQ(ram->Storage, skRam);
  EXPECT_EQ(unit.Size(ram), 4);
  ASSERT_EQ(ram->InitList.size(), 4u);
  EXPECT_EQ(ram->InitList[0]->Value, 'a');
  EXPECT_EQ(ram->InitList[3]->Value, 0);
  EXPECT_EQ(unit.Global("msg")->InitList[0]->TypeLink, rom);
  // The pointer's entry refers to the read-only array through TypeLink and has size 2.
  EXPECT_EQ(unit.Size(unit.Global("msg")->InitList[0]), 2);
}

struct MessageCase {
  const char* Text;
  const char* Message;
  int32_t Line;
};

TEST(Initializers, WrongInitializersReportTheirMessage) {
  const MessageCase cases[] = {
      {"char s[3] = \"abc\";", "too many initializers", 1},
      {"int a[2] = {\n 1,\n 2,\n 3 };", "Too many initializers", 4},
      {"int a[2][2] = { { 1, 2, 3 } };", "too many initializers of subaggregate", 1},
      {"int x = { 1, 2 };", "Too many initializers", 1},
      {"struct P { char a; } p = { 1, 2 };", "Too many initializers", 1},
      {"int y;\nint x = y;", "const exp. expected", 2},
      {"int x = \"abc\";", "incompatible types", 1},
      {"struct S { int a; } t; struct S s = 5;", "could not initialize", 1},
      {"int a[2] = 5;", "could not initialize", 1},
      {"struct B { unsigned a:3; } b; int k; struct B c = { k };", "const exp. expected", 1},
      {"struct B { unsigned a:3; } b = { \"x\" };", "const exp. expected", 1},
      {"struct S; struct S *p; struct T { struct S *q; } t; struct S s = { 1 };", "Internal error undefined S", 1},
      {"int x = { { 1 } };", "Internal error Aggregate init error", 1},
      {"struct Z { int a[]; } z[1] = { { { 1 } } };", "arrays of objects containing zero-size arrays are illegal", 1},
      {"int a[][] = { 1 };", "initializer syntax error: multidimension array missing subscript", 1},
      {"long l = 1e20;", "Argument is out of range", 1},
      {"char *p = 1.5;", "Cannot cast [1.5] to [p]", 1},
      {"int a[2] = { 1, 2 ;", "Syntax Error: expected ', or }',  but ';' found", 1},
  };
  for (const MessageCase& c : cases) {
    CompileText unit(c.Text);
    const TErrorStructure* m = unit.Find(c.Message);
    ASSERT_NE(m, nullptr) << c.Text << " -> " << unit.All();
    EXPECT_EQ(m->Line, c.Line) << c.Text;
    EXPECT_EQ(m->Kind, mkError) << c.Text;
  }
}

// Declarations of a small but complete program compile without any message.
TEST(Initializers, RealisticProgramCompilesCleanly) {
  // Typedefs, absolute registers, an enum, a bit-field struct, a const array of structs with a
  // partial last element, an org function and ordinary bodies, all of which must compile without a
  // message.
  const char* program = R"(
typedef unsigned char BYTE;
typedef unsigned int WORD;
register volatile BYTE PORTB absolute 0x06;
register volatile BYTE STATUS absolute 0x03;
enum Mode { OFF, SLOW, FAST = 4 };
struct Flags { unsigned ready:1; unsigned error:1; unsigned count:4; unsigned level:6; };
struct Step { enum Mode mode; WORD delay; const char *name; struct Flags flags; };
const struct Step steps[] = {
  { OFF, 100, "off", { 1, 0, 3, 10 } },
  { SLOW, 500, "slow", { 0, 1, 15, 63 } },
  { FAST, 50, "fast" },
};
BYTE buffer[8];
BYTE *cursor = buffer;
long ticks = 0;
static int counter;
BYTE shift(BYTE value, BYTE by);
void blink(WORD times, ...);
void interrupt(void) org 0x04
{
  ticks = ticks + 1;
}
BYTE shift(BYTE value, BYTE by)
{
  BYTE result = value;
  while (by) { result = result << 1; by = by - 1; }
  return result;
}
void main(void)
{
  BYTE i;
  static WORD calls = 0;
  struct Flags f = { 1, 1, 2, 3 };
  for (i = 0; i < sizeof(steps) / sizeof(steps[0]); i++) {
    PORTB = shift(1, i);
  }
}
)";
  CompileText unit(program);
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
  EXPECT_EQ(unit.Compiler.ErrorCount(), 0);
  TIntermObj* steps = unit.Global("steps");
  ASSERT_NE(steps, nullptr);
  // Each Step is the enum's one byte, two for WORD, two for the pointer, and two for the four
  // fields of Flags (1 + 1 + 4 + 6 = 12 bits).
  EXPECT_EQ(unit.Size(steps), 3 * (1 + 2 + 2 + 2));
  EXPECT_EQ(steps->Storage, skReadOnly);
  // Four entries per element, one per member, even for the third element, which omits name and
  // flags.
  EXPECT_EQ(steps->InitList.size(), 3u * 4u);
  // The first element's Flags packs ready into bit 0, error into bit 1, count into bits 2 to 5 and
  // level from bit 6: 1 + 12 + 640 = 653.
  EXPECT_EQ(steps->InitList[3]->Value, 1 | 3 << 2 | 10 << 6);
  // org sets the function's address; absolute sets PORTB's address and leaves its assembler name
  // without the underscore prefix.
  EXPECT_EQ(unit.Function("interrupt")->Address, 4);
  EXPECT_EQ(unit.Global("PORTB")->AsmName, "PORTB");
  EXPECT_EQ(unit.Global("PORTB")->Address, 6);
  EXPECT_EQ(unit.Global("cursor")->InitList[0]->AsmName, "_buffer");
  ASSERT_NE(unit.Function("main"), nullptr);
  ASSERT_NE(unit.Function("shift"), nullptr);
  // The second BYTE parameter sits at offset 1 of shift's parameter block because the first takes
  // one byte.
  EXPECT_EQ(unit.Function("shift")->Params[1]->AsmName, "FARG_shift+1");
}

}  // namespace
}  // namespace dedavi

namespace dedavi {
namespace {

// Cut anywhere, a program still compiles to messages: no crash, no endless loop.
TEST(Initializers, TruncatedTextsEndWithMessages) {
  // Every prefix of this text, from empty to whole, is compiled; only the whole text must give no
  // messages, while the shorter ones need only return.
  const std::string program =
      "typedef struct { unsigned a:3; char *p; } T; enum E { A = 1, B };\n"
      "const T t[] = { { 1, \"x\" }, { 2 } }; int f(int x, ...) org 4;\n"
      "char s[] = \"ab\"; int (*fp)(int, ...) = f; long v = (long)(A + B) * sizeof(T);\n"
      "void main(void) { static int k = 3; { int y; } }\n";
  for (size_t n = 0; n <= program.size(); ++n) {
    testing::CompileText unit(program.substr(0, n));
    if (n == program.size()) {
      EXPECT_TRUE(unit.Messages.empty()) << unit.All();
    }
  }
  // Five thousand nested parentheses in an expression, braces in an initializer and parentheses in
  // a declarator must end in at least one counted error rather than a crash.
  const std::string deep = "int a = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";\n" +
                           "int b[1] = " + std::string(5000, '{') + "1" + std::string(5000, '}') + ";\n" +
                           "int " + std::string(5000, '(') + "c" + std::string(5000, ')') + ";\n";
  testing::CompileText unit(deep);
  EXPECT_GT(unit.Compiler.ErrorCount(), 0);
}

}  // namespace
}  // namespace dedavi
