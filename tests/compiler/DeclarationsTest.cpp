// Declarations: types and sizes, struct, union, enum and bit-field layout, parameters,
// function definitions, names, and the messages of wrong forms.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "CompileText.h"

namespace dedavi {
namespace {

using testing::CompileText;

// One declaration, with the type code and byte size its named global should get.
struct TypeCase {
  const char* Text;
  const char* Name;
  int32_t Code;
  int32_t Size;
};

TEST(Declarations, TypesAndSizes) {
  // Worked sizes: int x[3][4] is 12 ints of 2 bytes, 24. struct { char; long } is 1 + 4 = 5, with
  // no padding, and a union takes its largest member, 4. Enum values from -1 to 5 fit a signed
  // byte, while 300 needs int. Pointers here take 1 byte to data, 2 to const data and 3 to a
  // function. Bit-field groups round up to whole bytes: 3 + 6 bits and 9 bits need two groups of 2
  // bytes, 4 in all, while 3 + 5 bits fit in 1 byte, and the char makes 2.
  const TypeCase cases[] = {
      {"unsigned short x;", "x", tcUChar, 1},
      {"short x;", "x", tcShort, 1},
      {"char x;", "x", tcUChar, 1},
      {"signed char x;", "x", tcShort, 1},
      {"int x;", "x", tcInt, 2},
      {"unsigned x;", "x", tcUInt, 2},
      {"short int x;", "x", tcShort, 1},
      {"long x;", "x", tcLong, 4},
      {"long long x;", "x", tcLong, 4},
      {"unsigned long int x;", "x", tcULong, 4},
      {"long double x;", "x", tcFloat, 4},
      {"float x;", "x", tcFloat, 4},
      {"volatile x;", "x", tcInt, 2},
      {"char *x;", "x", tcPointer, 1},
      {"const char *x;", "x", tcPointer, 2},
      {"int (*x)(void);", "x", tcPointer, 3},
      {"int *x[3];", "x", tcArray, 3},
      {"long (*x)[3];", "x", tcPointer, 1},
      {"int x[3][4];", "x", tcArray, 24},
      {"struct S { char a; long b; } x;", "x", tcStruct, 5},
      {"union U { char a; long b; } x;", "x", tcUnion, 4},
      {"struct S { char a; long b; }; struct S x[2];", "x", tcArray, 10},
      {"typedef unsigned char BYTE; BYTE x[5];", "x", tcArray, 5},
      {"typedef struct { int a, b; } P; P x;", "x", tcStruct, 4},
      {"typedef int *PI; PI x;", "x", tcPointer, 1},
      {"enum { A, B = 300 } x;", "x", tcInt, 2},
      {"enum { A = -1, B = 5 } x;", "x", tcShort, 1},
      {"enum E { A, B }; enum E x;", "x", tcUChar, 1},
      {"struct { unsigned a:3; unsigned b:6; unsigned c:9; } x;", "x", tcStruct, 4},
      {"struct { unsigned a:3; unsigned b:5; char c; } x;", "x", tcStruct, 2},
  };
  // Every case must compile without any message, besides matching code and size.
  for (const TypeCase& c : cases) {
    CompileText unit(c.Text);
    TIntermObj* x = unit.Global(c.Name);
    ASSERT_NE(x, nullptr) << c.Text;
    EXPECT_EQ(unit.Code(x), c.Code) << c.Text;
    EXPECT_EQ(unit.Size(x), c.Size) << c.Text;
    EXPECT_TRUE(unit.Messages.empty()) << c.Text << " " << unit.All();
  }
}

TEST(Declarations, PointerSizesFollowTheFamily) {
  // On TFamily::Pic18 the same pointers grow to 2, 3 and 5 bytes.
  CompileText unit("char *p; const char *r; void (*f)(int);", TFamily::Pic18);
  EXPECT_EQ(unit.Size(unit.Global("p")), 2);
  EXPECT_EQ(unit.Size(unit.Global("r")), 3);
  EXPECT_EQ(unit.Size(unit.Global("f")), 5);
  // The pointer itself stays a writable RAM variable; only what it points to is const.
  EXPECT_EQ(unit.Global("r")->Storage, skRam);
  EXPECT_TRUE(unit.Global("r")->Writable);
}

TEST(Declarations, QualifiersAndStorage) {
  CompileText unit("const int k = 5; char * const p = 0; volatile char v; static int s; register unsigned char "
                   "STATUS absolute 3; extern int e;");
  EXPECT_EQ(unit.Global("k")->Storage, skReadOnly);
  EXPECT_FALSE(unit.Global("k")->Writable);
  EXPECT_FALSE(unit.Global("p")->Writable);
  EXPECT_EQ(unit.Global("v")->Qualifier, qlVolatile);
  // A static global takes the unit name as prefix (main_s), a plain global an underscore (_k). A
  // register given with absolute keeps its bare name and the given address.
  EXPECT_EQ(unit.Global("s")->AsmName, "main_s");
  EXPECT_EQ(unit.Global("STATUS")->AsmName, "STATUS");
  EXPECT_EQ(unit.Global("STATUS")->Address, 3);
  EXPECT_EQ(unit.Global("k")->AsmName, "_k");
  EXPECT_EQ(unit.Global("k")->Role, roGlobal);
  // An extern declaration goes only to the Externs table.
  EXPECT_EQ(unit.Global("e"), nullptr);
  ASSERT_NE(unit.Tables().Externs.Find("e"), nullptr);
  EXPECT_EQ(unit.Tables().Externs.Find("e")->AsmName, "_e");
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
}

TEST(Declarations, NamesIgnoreCase) {
  // The typedef Word is used as word, and Count and count collide as one name.
  CompileText unit("typedef int Word; word w; int Count; int count;");
  ASSERT_NE(unit.Global("W"), nullptr);
  EXPECT_EQ(unit.Code(unit.Global("w")), tcInt);
  EXPECT_TRUE(unit.Has("count Identifier redefined")) << unit.All();
}

TEST(Declarations, BitFieldGroups) {
  CompileText unit("struct B { unsigned a:3; unsigned b:6; unsigned c:9; unsigned d:4; char e; unsigned f:7; } x;");
  TIntermObj* tag = unit.Tables().StructTags.Find("B");
  ASSERT_NE(tag, nullptr);
  // Groups are hidden members; a bit-field goes to the first group with room.
  ASSERT_EQ(tag->Members.size(), 3u);
  // Worked grouping: a (3) and b (6) fill 9 bits of group one. c (9) would need 18, so it opens
  // group two. d (4) fits group one at 9..12, making 13. f (7) does not fit group one's 3 free
  // bits and goes to group two at 9, making 16.
  TIntermObj* g1 = tag->Members[0];
  TIntermObj* g2 = tag->Members[1];
  EXPECT_EQ(g1->BaseType, btBitGroup);
  EXPECT_EQ(tag->Members[2]->Ident, "e");
  EXPECT_EQ(g1->Value, 13);  // a, b, d
  EXPECT_EQ(g2->Value, 16);  // c, then f: the first group has no room left
  ASSERT_EQ(g1->Members.size(), 3u);
  // A member's Value packs position times 100 plus width; b at position 3 with width 6 is 306.
  EXPECT_EQ(g1->Members[0]->Value, 3);    // a: position 0, width 3
  EXPECT_EQ(g1->Members[1]->Value, 306);  // b: position 3, width 6
  EXPECT_EQ(g1->Members[2]->Value, 904);  // d: position 9, width 4
  EXPECT_EQ(g2->Members[0]->Value, 9);    // c
  EXPECT_EQ(g2->Members[1]->Value, 907);  // f: position 9, width 7
  // Access width: within the first byte, or wholly in the second, is one byte.
  EXPECT_EQ(unit.Code(g1->Members[0]), tcUChar);
  // b covers bits 3..8 and crosses into the second byte, so it is read as a word. d, at 9..12,
  // lies in the second byte alone.
  EXPECT_EQ(unit.Code(g1->Members[1]), tcUInt);
  EXPECT_EQ(unit.Code(g1->Members[2]), tcUChar);
  EXPECT_EQ(unit.Size(g1), 2);
  // x is group one (2 bytes) + group two (2) + e (1) = 5.
  EXPECT_EQ(unit.Size(unit.Global("x")), 5);
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
}

TEST(Declarations, EnumeratorValues) {
  CompileText unit("enum Colour { RED = 5, GREEN, BLUE = 10, WHITE }; int a[GREEN + WHITE];");
  // Unset enumerators follow the previous value: GREEN 6, WHITE 11, so a has 17 ints, 34 bytes.
  // Enumerators are literal globals typed unsigned char, and the tag is found by its lowercase
  // name.
  EXPECT_EQ(unit.Global("GREEN")->Value, 6);
  EXPECT_EQ(unit.Global("WHITE")->Value, 11);
  EXPECT_EQ(unit.Global("RED")->Storage, skLiteral);
  EXPECT_EQ(unit.Code(unit.Global("RED")), tcUChar);
  EXPECT_EQ(unit.Size(unit.Global("a")), 34);
  TIntermObj* tag = unit.Tables().EnumTags.Find("colour");
  ASSERT_NE(tag, nullptr);
  EXPECT_EQ(tag->Enumerators.size(), 4u);
}

TEST(Declarations, ConstantExpressionsInDimensions) {
  // Worked values: a is 4 * 2 + 6 = 14, and b casts 300 to a byte, 44. e is a char plus an int, 3,
  // and f is 10 / 3 = 3, then 3 % 2 = 1. h is 65 - 60 = 5, from the character code of 'A'.
  CompileText unit(
      "const int K = 3; enum { N = 4 };\n"
      "char a[sizeof(long) * 2 + (3 << 1)]; char b[(unsigned char)300]; char c[K * N]; char d[N > 3 ? 2 : 1];\n"
      "char e[sizeof(struct { char x; int y; })]; char f[10 / 3 % 2]; char g[-(-5)]; char h['A' - 60];");
  const std::pair<const char*, int32_t> sizes[] = {{"a", 14}, {"b", 44}, {"c", 12}, {"d", 2},
                                                   {"e", 3},  {"f", 1},  {"g", 5},  {"h", 5}};
  for (const auto& [name, size] : sizes) EXPECT_EQ(unit.Size(unit.Global(name)), size) << name;
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
}

TEST(Declarations, Parameters) {
  // Parameters follow each other in FARG_f: char at 0, int at 1, long at 3, so the prototype's
  // Value is 1 + 2 + 4 = 7. A non-void function gets a result object. An array parameter becomes a
  // pointer, "..." becomes a varargs parameter, and the old-style list (x, y) gives no parameters.
  CompileText unit("int f(char a, int b, long c); void g(int v[], ...); void h(void); int k(x, y);");
  TIntermObj* f = unit.Prototype("f");
  ASSERT_NE(f, nullptr);
  ASSERT_EQ(f->Params.size(), 3u);
  EXPECT_EQ(f->Params[0]->AsmName, "FARG_f+0");
  EXPECT_EQ(f->Params[1]->AsmName, "FARG_f+1");
  EXPECT_EQ(f->Params[2]->AsmName, "FARG_f+3");
  EXPECT_EQ(f->Params[1]->Role, roParameter);
  EXPECT_EQ(f->Value, 7);
  EXPECT_EQ(unit.Code(f), tcFunction);
  ASSERT_NE(f->ResultObj, nullptr);
  EXPECT_EQ(f->ResultObj->AsmName, "_f_local_result");
  EXPECT_EQ(unit.Code(f->ResultObj), tcInt);

  TIntermObj* g = unit.Prototype("g");
  ASSERT_EQ(g->Params.size(), 2u);
  EXPECT_EQ(unit.Code(g->Params[0]), tcPointer);  // an array parameter is a pointer
  EXPECT_EQ(g->Params[1]->Ident, "g_var_argh1");
  EXPECT_EQ(unit.Code(g->Params[1]), tcVarArgs);
  EXPECT_EQ(g->ResultObj, nullptr);
  EXPECT_TRUE(unit.Prototype("h")->Params.empty());
  EXPECT_TRUE(unit.Prototype("k")->Params.empty());
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
}

TEST(Declarations, PrototypeSignatures) {
  // Parameter names and the case of the function name do not matter. A different parameter type,
  // result type or parameter count is a redefinition.
  CompileText same("int f(int a, char *p); int f(int b, long *q); int F(int, char *);");
  EXPECT_TRUE(same.Messages.empty()) << same.All();
  const char* different[] = {"int f(int); int f(long);", "int f(int); char f(int);", "int f(int); int f(int, int);",
                             "void f(void); int f(void);"};
  for (const char* text : different) {
    CompileText unit(text);
    EXPECT_TRUE(unit.Has("f Identifier redefined ")) << text << " " << unit.All();
  }
}

TEST(Declarations, FunctionDefinitions) {
  const std::string text =
      "int sum(int a, int b) org 0x100\n"
      "{\n"
      "  static int calls = 1;\n"
      "  int buf[2] = { 1, 2 };\n"
      "  return a + b;\n"
      "}\n"
      "static void helper(void) { }\n"
      "struct P { char x, y; };\n"
      "struct P make(void) { struct P p; return p; }\n";
  CompileText unit(text);
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
  TIntermObj* sum = unit.Function("sum");
  ASSERT_NE(sum, nullptr);
  EXPECT_EQ(sum->Address, 0x100);
  ASSERT_EQ(sum->Dims.size(), 2u);
  // Dims are offsets in the compiled text, which CompileText starts with a two-character line
  // break, so subtracting 2 indexes this string. Line counts from the first line of this string.
  EXPECT_EQ(text[static_cast<size_t>(sum->Dims[0] - 2)], '{');
  EXPECT_EQ(text[static_cast<size_t>(sum->Dims[1] - 2)], '}');
  EXPECT_EQ(sum->Line, 1);
  ASSERT_EQ(unit.Tables().InitializedData.size(), 1u);
  TIntermObj* calls = unit.Tables().InitializedData[0];
  // The static local is stored once in initialized data, named after its function with a block
  // suffix.
  EXPECT_EQ(calls->AsmName, "sum_calls_L1");
  EXPECT_EQ(calls->Value, 1);
  // A local aggregate with initial values is filled at every entry of its function.
  TIntermObj* buf = nullptr;
  for (TIntermObj* l : sum->Locals)
    if (l->Ident == "buf") buf = l;
  ASSERT_NE(buf, nullptr);
  EXPECT_EQ(buf->AsmName, "sum_buf_L1");
  EXPECT_EQ(buf->Role, roLocal);
  EXPECT_EQ(buf->InitList.size(), 2u);
  // static on a function adds the unit-name prefix.
  EXPECT_EQ(unit.Function("helper")->AsmName, "main_helper");
  TIntermObj* make = unit.Function("make");
  ASSERT_FALSE(make->Locals.empty());
  // A function returning a struct gets a hidden pointer local at the head of its list.
  EXPECT_EQ(make->Locals[0]->AsmName, "_make_su_adr");
  EXPECT_EQ(unit.Code(make->Locals[0]), tcPointer);
}

TEST(Declarations, ExternThenDefinition) {
  // An extern before or after the definition is accepted without a message.
  CompileText unit("extern int x; int x; int y; extern int y;");
  EXPECT_TRUE(unit.Messages.empty()) << unit.All();
  EXPECT_NE(unit.Global("x"), nullptr);
}

TEST(Declarations, FixedAddresses) {
  CompileText pic16("int f(void) org 0x101; void g(void) org 0;");
  EXPECT_TRUE(pic16.Messages.empty()) << pic16.All();
  // The fixed address is recorded for f, but org 0 on g records nothing.
  ASSERT_NE(pic16.Compiler.Preprocessor().FixedAddresses().Find("f"), nullptr);
  EXPECT_EQ(*pic16.Compiler.Preprocessor().FixedAddresses().Find("f"), 0x101);
  EXPECT_EQ(pic16.Compiler.Preprocessor().FixedAddresses().Find("g"), nullptr);
  CompileText pic18("int f(void) org 0x101;", TFamily::Pic18);
  // On TFamily::Pic18 an odd org address is refused.
  EXPECT_TRUE(pic18.Has("org must have even address for P18 familly ")) << pic18.All();
}

struct MessageCase {
  const char* Text;
  const char* Message;
  int32_t Line;
};

TEST(Declarations, WrongFormsReportTheirMessage) {
  // Each form is matched by its exact text, trailing spaces included, at the line where it is
  // detected. A missing ';' is found at the next declaration's line, 2.
  const MessageCase cases[] = {
      {"short long x;", "Inconsistent type", 1},
      {"unsigned signed x;", "Inconsistent type", 1},
      {"char int x;", "Inconsistent type", 1},
      {"auto int x;", "Inconsistent storage class", 1},
      {"void f(void)\n{\n  static auto int x;\n}", "Inconsistent storage class", 3},
      {"extern static int x;", "Inconsistent storage class", 1},
      {"int x;\nint x;", "x Identifier redefined", 2},
      {"int f(void) { }\nint f(void) { }", "f Identifier redefined", 2},
      {"void f(void)\n{\n  int x;\n  char x;\n}", "x Identifier redefined", 4},
      {"extern int x;\nextern long x;", "x Identifier redefined ", 2},
      {"struct S { int a; };\nstruct S { int b; };", "struct tag redefined S", 2},
      {"union U { int a; };\nunion U { int b; };", "union tag redefined U", 2},
      {"enum E { A };\nenum E { B };", "enum tag redefined E", 2},
      {"struct S {\n  int a;\n  char a;\n};", "a already used", 3},
      {"enum { A, B, A };", "A already used", 1},
      {"struct { static int a; } s;", "members can not have memory specifier", 1},
      {"struct { int a } s;", "Declarator error", 1},
      {"struct { 5; } s;", "Specifer/qualifier list expected", 1},
      {"struct S { struct S inner; int a; } s;", "recusion in definition", 1},
      {"struct X x;", "Internal error Undefined struct", 1},
      {"const union U { char a; int b; } u = { 1 };", "Constant unions  are not supported", 1},
      {"enum { 3 };", "invalid enumerator", 1},
      {"enum { A = 1.5 };", "Integer type needed", 1},
      {"int a[0];", "array dimension must be greater then 0", 1},
      {"int a[-2];", "array dimension must be greater then 0", 1},
      {"int a[2][];", "array dimension must be specified", 1},
      {"int a[1.5];", "integer const expected", 1},
      {"int f()[3];", "Function cannot return array", 1},
      {"int a[3]();", "Array element cannot be function", 1},
      {"int f(int a, void);", "Arguments cannot be of void type", 1},
      {"int f(typedef int a);", "Bad storage class", 1},
      {"int f(int a, );", "Internal error ", 1},
      {"int = 5;", "Invalid declarator Expected'(' or identifier", 1},
      {"int x\nint y;", "';' expected but  int found", 2},
      {"x {", "Syntax Error: expected '(',  but '{' found", 1},
      {"int x org 16;", "org can not be used for object that are not functions", 1},
      {"int x absolute 1.5;", "Integral constant expected", 1},
      {"int x absolute -1;", "Address must be greater than 0", 1},
      {"void f(void) org -2;", "Address must be greater than 0", 1},
      {"typedef int T;\ntypedef char T;", "typdef name redefined:  T", 2},
      {"typedef int T = 5;", "typedef can not be initialized ", 1},
      {"int x = y;", "Undeclared identifier [y] in expression", 1},
      {"int a[4 / 0];", "Division by zero", 1},
      {"} int x;", "Specifier needed", 1},
      {"int x;\n)", "Specifier needed", 2},
  };
  for (const MessageCase& c : cases) {
    CompileText unit(c.Text);
    const TErrorStructure* m = unit.Find(c.Message);
    // ASSERT ends the loop at the first unmatched case, printing every message.
    ASSERT_NE(m, nullptr) << c.Text << " -> " << unit.All();
    EXPECT_EQ(m->Line, c.Line) << c.Text;
    EXPECT_EQ(m->Kind, mkError) << c.Text;
    EXPECT_GT(unit.Compiler.ErrorCount(), 0) << c.Text;
  }
}

TEST(Declarations, HintsAreNotErrors) {
  // Hints carry their own kind and leave the error count at 0. The undefined result is reported at
  // the closing brace's line, 4.
  const MessageCase cases[] = {
      {"extern int x = 5;", "initialization of extern object x", 1},
      {"int f(void)\n{\n  return;\n}", "result is not defined function: f", 4},
      {"int *p = 5;", "implicit conversion of pointer to int ", 1},
      {"long l; char *p = &l;", "suspicious pointer conversion ", 1},
  };
  for (const MessageCase& c : cases) {
    CompileText unit(c.Text);
    const TErrorStructure* m = unit.Find(c.Message);
    ASSERT_NE(m, nullptr) << c.Text << " -> " << unit.All();
    EXPECT_EQ(m->Line, c.Line) << c.Text;
    EXPECT_EQ(m->Kind, mkHint) << c.Text;
    EXPECT_EQ(unit.Compiler.ErrorCount(), 0) << c.Text;
  }
}

TEST(Declarations, UndeclaredNamesShareTheFakePlaceholder) {
  CompileText unit("int x = y; int z = w;");
  // An undeclared name puts the placeholder ?fake into Globals, typed unsigned char.
  TIntermObj* fake = unit.Global("?fake");
  ASSERT_NE(fake, nullptr);
  EXPECT_EQ(unit.Code(fake), tcUChar);
}

TEST(Declarations, MessagesCarryTheUnitOfTheLineDirective) {
  CompileText unit("#line 20 \"C:/src/main.c\"\nint x;\nshort long y;\n");
  const TErrorStructure* m = unit.Find("Inconsistent type");
  ASSERT_NE(m, nullptr) << unit.All();
  EXPECT_EQ(m->Line, 21);
  EXPECT_EQ(m->Unit, "main.c");
  EXPECT_EQ(unit.Global("x")->FileName, "main.c");
  EXPECT_EQ(unit.Global("x")->Line, 20);
}

}  // namespace
}  // namespace dedavi

namespace dedavi {
namespace {

// The device definitions declare registers and bit names with the declarations above; every
// one of them compiles without a message, each register under its bare name.
TEST(Declarations, DeviceDefinitionsCompile) {
  namespace fs = std::filesystem;
  // Without a staged Defs folder the test is skipped instead of failing.
  const fs::path defs = fs::path(DEDAVI_PROGRAM_DIR) / "Defs";
  if (!fs::exists(defs)) GTEST_SKIP() << "no device definitions staged";
  int compiled = 0;
  for (const auto& entry : fs::directory_iterator(defs)) {
    if (entry.path().extension() != ".c") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file name starting with P18 selects TFamily::Pic18, and the unit name is the file's stem.
    const TFamily family = entry.path().filename().string().rfind("P18", 0) == 0 ? TFamily::Pic18 : TFamily::Pic16;
    testing::CompileText unit(text, family, entry.path().stem().string());
    EXPECT_TRUE(unit.Messages.empty()) << entry.path() << ": " << unit.All();
    TIntermObj* status = unit.Global("STATUS");
    ASSERT_NE(status, nullptr) << entry.path();
    EXPECT_EQ(status->AsmName, "STATUS") << entry.path();
    // The register keeps its bare name and an address that is not negative.
    EXPECT_GE(status->Address, 0) << entry.path();
    ++compiled;
  }
  // At least one .c file must have been compiled, so a folder with none fails.
  EXPECT_GT(compiled, 0);
}

}  // namespace
}  // namespace dedavi
