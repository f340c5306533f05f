// Expressions with addresses: string objects, subscripts, members, constant aggregates read at
// compile time, struct copies, bit-field stores and calls direct and through pointers.

#include <gtest/gtest.h>

#include "ExpressionsTestSupport.h"

namespace dedavi {
namespace {

using testing::ExpressionUnit;

struct ListingCase {
  const char* Text;
  const char* Listing;
  TFamily Family = TFamily::Pic16;
};

TEST(ExpressionsPointers, Listings) {
  const ListingCase cases[] = {
      // A constant index of a RAM array names the element; a variable one goes through a pointer.
      {"int a[4]; int i; int *p; void f(void) { a[1] = 5; a[i] = 6; i = *p; *p = i; }",
       "\t_a+2 <- 5\n\tT0 <-  _i * 2\n\tT1 <-  0 + T0\n\t*T1 <- 6\n\tT2 <- *_p\n\t_i <- T2\n\t*_p <- _i\n"},
      {"int a[2][3]; void f(void) { a[1][2] = 7; }", "\t_a+10 <- 7\n"},
      // A step from a member's address counts from the member; a cast address steps and reads by
      // its new type.
      {"struct T { int a; int w; int z; } s; int r; void f(void) { r = *(&s.w + 1); }", "\t_r <- _s+4\n"},
      {"int i; unsigned char c; void f(void) { *((unsigned char *)&i + 1) = 0; c = *(unsigned char *)&i; }",
       "\t_i+1 <- 0\n\t_c <- _i\n"},
      // Members: at the struct's address plus the sizes before them.
      {"struct S { char a; int b; } s, *ps; int i; void f(void) { i = ps->b; ps->a = 3; i = s.b; }",
       "\tT0 <-  _ps + 1\n\tT1 <- *T0\n\t_i <- T1\n\t*_ps <- 3\n\t_i <- _s+1\n"},
      // Constant aggregates with initial values are read at compile time; their program-memory
      // tables still follow, one RETLW per byte, least significant first.
      {"const char t[3] = {1, 2, 3}; const struct { char a; int b; } k = {1, 300}; int i; "
       "void f(void) { i = t[1]; i = k.b; }",
       "\t_i <- 2\n\t_i <- 300\ntable___t:\n\tasm: RETLW\t1\n\tasm: RETLW\t2\n\tasm: RETLW\t3\n"
       "table___k:\n\tasm: RETLW\t1\n\tasm: RETLW\t44\n\tasm: RETLW\t1\n"},
      // Struct copies: a counted byte loop; on PIC18 from RAM through the access registers.
      {"struct S { char a; long b; } s, t; void f(void) { s = t; }",
       "\tT0 <- 5\n\tT1 <- 0\n\tT2 <- 0\nL_f_0:\n\tT3 <- *T2\n\t*T1 <- T3\n\tT0 <-  T0 - 1\n\tT1 <-  T1 + 1\n"
       "\tT2 <-  T2 + 1\n\tif (T0) then goto L_f_0\n"},
      {"struct S { char a; long b; } s, t; void f(void) { s = t; }",
       "\tT0 <- 5\n\tT1 <- 0\n\tT2 <- 0\n\tFSR0L <- T2\n\tFSR1L <- T1\nL_f_0:\n\tPOSTINC1 <- POSTINC0\n"
       "\tT0 <-  T0 - 1\n\tif (T0) then goto L_f_0\n",
       TFamily::Pic18},
      // Bit-fields: constants and wide fields by masks, a one-bit field from a variable by a bit store;
      // a read shifts the field down and masks it.
      {"struct B { unsigned x:1; unsigned y:3; } b; char c; void f(void) { b.x = 1; b.y = c; b.x = c; c = b.y; }",
       "\t_b <-  _b & 254\n\t_b <-  _b | 1\n\tT0 <-  _c & 7\n\tT1 <-  T0 shl 1\n\t_b <-  _b & 241\n"
       "\t_b <-  _b | T1\n\t_b <- setbit(_c)\n\tT2 <-  _b shr 1\n\tT3 <-  T2 & 7\n\t_c <- T3\n"},
      // Calls: arguments go to the parameter block, the value is the call's result object.
      {"int g(int x, char y); int r; void f(void) { r = g(1, 2); }",
       "\tFARG_g+0 <- 1\n\tFARG_g+2 <- 2\n\tCALL _g\n\t_r <- _g_local_result\n"},
      // Through a pointer: the arguments go where the pointer's argument-area address points.
      {"int (*fp)(int, char); int r; void f(void) { r = fp(3, 4); }",
       "\tT0 <- _fp+2\n\t*T0 <- 3\n\tT1 <-  T0 + 2\n\t*T1 <- 4\n\tCALL (*_fp)\n\t_r <- _fp_local_result\n"},
      {"int (*fp)(int, char); int r; void f(void) { r = fp(3, 4); }",
       "\tT0 <- _fp+3\n\t*T0 <- 3\n\tT1 <-  T0 + 2\n\t*T1 <- 4\n\tCALL (*_fp)\n\t_r <- _fp_local_result\n",
       TFamily::Pic18},
      // A struct result is written where STACK_3 points.
      {"struct S { char a; int b; } s; struct S g(void); void f(void) { s = g(); }",
       "\tSTACK_3 <- 0\n\tCALL _g\n\tT2 <- 3\n\tT3 <- 0\n\tT4 <- 0\nL_f_0:\n\tT5 <- *T4\n\t*T3 <- T5\n"
       "\tT2 <-  T2 - 1\n\tT3 <-  T3 + 1\n\tT4 <-  T4 + 1\n\tif (T2) then goto L_f_0\n"},
      // Narrowing: a load inside the address of "*" stays full, both arms of "?:" take part.
      {"int a, b, *p; char c; void f(void) { c = *(p + a); c = a + *p; }",
       "\tT0 <-  _a * 2\n\tT1 <-  _p + T0\n\tT2 <- *T1\n\t_c <- T2\n\tT3 <- *_p  [Optimized To Dest]\n"
       "\tT4 <-  _a + T3  [Optimized To Dest]\n\t_c <- T4\n"},
      {"int a, b; char c; void f(void) { c = a ? a + b : b; }",
       "\tif (!_a) then goto L_f_0\n\tT0 <-  _a + _b  [Optimized To Dest]\n\tT1 <- T0\n\tgoto\tL_f_1\nL_f_0:\n"
       "\tT1 <- _b\nL_f_1:\n\t_c <- T1\n"},
      {"int a; char c; void f(void) { c = (char)(a + 1); }",
       "\tT0 <-  _a + 1  [Optimized To Dest]\n\tT1 <- T0\n\t_c <- T1\n"},
      // A local initializer is an assignment where it stands.
      {"int i; void f(void) { char d = i * 2; }", "\tT0 <-  _i * 2  [Optimized To Dest]\n\tf_d_L1 <- T0\n"},
  };
  for (const ListingCase& c : cases) {
    ExpressionUnit unit(c.Text, c.Family);
    EXPECT_EQ(unit.Listing, c.Listing) << c.Text;
    EXPECT_TRUE(unit.Messages.empty()) << c.Text << " " << unit.All();
  }
}

TEST(ExpressionsPointers, StringLiteralsBecomeArraysOfTheUnit) {
  ExpressionUnit unit("char *p; const char *r; void f(void) { p = \"abc\"; r = \"xyz\"; }");
  ASSERT_TRUE(unit.Messages.empty()) << unit.All();
  // In RAM among the function's locals, filled at every entry.
  TIntermObj* ram = unit.Compiler.Mir()[1]->Src1->TypeLink;
  ASSERT_NE(ram, nullptr);
  EXPECT_EQ(ram->AsmName, "lstr1_main");
  EXPECT_EQ(unit.Size(ram), 4);
  EXPECT_EQ(ram->Role, roLocal);
  ASSERT_EQ(ram->InitList.size(), 4u);
  EXPECT_EQ(ram->InitList[0]->Value, 'a');
  EXPECT_EQ(ram->InitList[3]->Value, 0);
  TIntermObj* f = unit.Function("f");
  EXPECT_NE(std::find(f->Locals.begin(), f->Locals.end(), ram), f->Locals.end());
  // For a pointer to const: in program memory, a global with initial data.
  TIntermObj* rom = unit.Compiler.Mir()[2]->Src1->TypeLink;
  EXPECT_EQ(rom->AsmName, "lstr_2_main");
  EXPECT_EQ(rom->Storage, skReadOnly);
  EXPECT_EQ(rom->FileName, "main.c");
  EXPECT_EQ(unit.Global("lstr_2_main"), rom);
}

TEST(ExpressionsPointers, CallsJoinTheCallersCallees) {
  ExpressionUnit unit("void g(void); static void h(void); void (*fp)(void); void f(void) { g(); h(); fp(); g(); }");
  ASSERT_TRUE(unit.Messages.empty()) << unit.All();
  const std::vector<std::string> expected = {"g", "main_h", "    "};
  EXPECT_EQ(unit.Function("f")->Callees, expected);
}

// The store or the read a statement ends with: what it names and how many bytes it moves.
struct StoreCase {
  const char* Text;
  bool Destination;  // else the source
  const char* Name;
  int32_t Size;
};

TEST(ExpressionsPointers, CastAddressesMoveTheCastType) {
  const StoreCase cases[] = {
      {"unsigned long g; void f(void) { *(unsigned char *)&g = 0; }", true, "_g", 1},
      {"unsigned long g; void f(void) { *((unsigned char *)&g + 1) = 0; }", true, "_g+1", 1},
      {"unsigned long g; void f(void) { *((unsigned int *)&g + 1) = 0; }", true, "_g+2", 2},
      {"unsigned long g; char c; void f(void) { c = *(2 + (unsigned char *)&g); }", false, "_g+2", 1},
      {"struct S { char a; int b; } s; char c; void f(void) { c = *(unsigned char *)&s; }", false, "_s", 1},
      {"struct S { char a; int b; } s; char c; void f(void) { c = ((unsigned char *)&s)[2]; }", false, "_s+2", 1},
      {"int m[2][3]; void f(void) { *((char *)&m[1] + 1) = 1; }", true, "_m+7", 1},
  };
  for (const StoreCase& c : cases) {
    ExpressionUnit unit(c.Text);
    ASSERT_TRUE(unit.Messages.empty()) << c.Text << " " << unit.All();
    TinstMIR* last = nullptr;
    for (int32_t i = 0; i < unit.Compiler.Mir().Count(); ++i)
      if (unit.Compiler.Mir()[i]->Op == moAssign) last = unit.Compiler.Mir()[i];
    ASSERT_NE(last, nullptr) << c.Text;
    TIntermObj* operand = c.Destination ? last->Dest : last->Src1;
    // A wide part of a scalar is reached through a pointer set to its address.
    const TIntermObj* named = operand;
    for (int32_t i = 0; operand->Indirect && i < unit.Compiler.Mir().Count(); ++i)
      if (unit.Compiler.Mir()[i]->Op == moAssign && unit.Compiler.Mir()[i]->Dest == operand->Indirect)
        named = unit.Compiler.Mir()[i]->Src1;
    EXPECT_EQ(named->AsmName, c.Name) << c.Text;
    EXPECT_EQ(unit.Size(operand), c.Size) << c.Text;
  }
}

TEST(ExpressionsPointers, NumbersCastToPointersAreValues) {
  ExpressionUnit unit(
      "void *vp; char c; void f(void) { vp = (void *)0; *(unsigned char *)0x30 = 7; c = *((char *)0x2F + 1); }");
  ASSERT_TRUE(unit.Messages.empty()) << unit.All();
  EXPECT_EQ(unit.Listing, "\t_vp <- 0\n\t*48 <- 7\n\tT0 <- *48\n\t_c <- T0\n");
  // Not symbols: the code generator must not look for a name.
  for (int32_t i = 0; i < unit.Compiler.Mir().Count(); ++i) {
    const TinstMIR* ins = unit.Compiler.Mir()[i];
    for (const TIntermObj* pointer : {ins->Src1, ins->Dest ? ins->Dest->Indirect : nullptr})
      if (pointer && pointer->Storage == skLiteral) EXPECT_EQ(pointer->TypeLink, nullptr) << pointer->Ident;
  }
}

TEST(ExpressionsPointers, AddressesOfConstDataAreProgramMemoryAddresses) {
  ExpressionUnit unit(
      "const unsigned char cc = 123; const unsigned char tab[3] = {1, 2, 3};"
      "const struct { char a; int b; } cs = {1, 2}; const unsigned char *p; const int *q;"
      "void f(void) { p = &cc; p = &tab[1]; q = &cs.b; }");
  ASSERT_TRUE(unit.Messages.empty()) << unit.All();
  std::vector<std::string> addresses;
  for (int32_t i = 0; i < unit.Compiler.Mir().Count(); ++i)
    if (const TIntermObj* s = unit.Compiler.Mir()[i]->Src1; s && s->Storage == skLiteral && s->TypeLink) {
      addresses.push_back(s->AsmName);
      EXPECT_EQ(s->TypeLink->Storage, skReadOnly) << s->AsmName;
    }
  EXPECT_EQ(addresses, (std::vector<std::string>{"_cc", "_tab+1", "_cs+1"}));
  EXPECT_NE(unit.Function("?table___cc"), nullptr);
}

TEST(ExpressionsPointers, AddressOfALocalMarksIt) {
  ExpressionUnit unit("char *p; void f(void) { char x; p = &x; }");
  ASSERT_TRUE(unit.Messages.empty()) << unit.All();
  EXPECT_EQ(unit.Compiler.Mir()[1]->Src1->TypeLink->EffectiveWidth, 10000001);
}

}  // namespace
}  // namespace dedavi
