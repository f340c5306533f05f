// Initial values stored by code: locals with an initializer list at function entry, and the
// unit's initialized RAM variables in its "GlobalIni" function, at their declarations' lines.

#include "P16FunctionsTestSupport.h"

namespace dedavi::testing {
namespace {

TEST_F(P16FuncTest, ScalarValuesAreStoredByteByByte) {
  TIntermObj* c = Var("_c");
  c->SetValue(200);
  TIntermObj* i = Var("_i", tcInt, 2);
  i->SetValue(-2);
  TIntermObj* l = Var("_l", tcLong, 4);
  l->SetValue(0x01020304);
  // Each byte is stored low first with a MOVLW/MOVWF pair at its own offset.
  EXPECT_EQ(gen.InitialisationLines(*c), (Code{"MOVLW\t200", "MOVWF\t_c+0"}));
  // -2 in two bytes is 0xFFFE, stored as 254 then 255.
  EXPECT_EQ(gen.InitialisationLines(*i), (Code{"MOVLW\t254", "MOVWF\t_i+0", "MOVLW\t255", "MOVWF\t_i+1"}));
  EXPECT_EQ(gen.InitialisationLines(*l), (Code{"MOVLW\t4", "MOVWF\t_l+0", "MOVLW\t3", "MOVWF\t_l+1", "MOVLW\t2",
                                               "MOVWF\t_l+2", "MOVLW\t1", "MOVWF\t_l+3"}));
}

// Elements are laid out one after another, each at the offset where the previous one ended.
TEST_F(P16FuncTest, ListElementsAdvanceTheByteOffset) {
  TIntermObj* v = Var("_s", tcStruct, 6);
  TIntermObj* gap = Var("", tcUnresolved, 2);
  v->InitList = {Const(65), gap, Const(0x1234, tcUInt, 2), Const(-1, tcShort)};
  // The unnamed tcUnresolved element is cleared with CLRF over its 2 bytes. 0x1234 is then stored
  // as 52 and 18, and -1 in one byte as 255.
  EXPECT_EQ(gen.InitialisationLines(*v), (Code{"MOVLW\t65", "MOVWF\t_s+0", "CLRF\t_s+1", "CLRF\t_s+2",
                                               "MOVLW\t52", "MOVWF\t_s+3", "MOVLW\t18", "MOVWF\t_s+4",
                                               "MOVLW\t255", "MOVWF\t_s+5"}));
}

TEST_F(P16FuncTest, AddressElementsByTargetAndWidth) {
  TIntermObj* ram = Var("_buf", tcArray, 8);
  TIntermObj* rom = Var("_tab", tcArray, 8);
  rom->Storage = skReadOnly;
  TIntermObj* f = Function("f");
  TIntermObj* g = Function("g");
  g->Params.push_back(Var("FARG_g"));
  struct Case {
    TIntermObj* element;
    Code lines;
  };
  // A RAM address's bytes are the name, then "@", "@@" and "@@@" before it. Read-only and function
  // targets take "#" on their first two bytes, and the name override sets the address to "_buf+2".
  const Case cases[] = {
      {AddressOf(ram, 1, "_buf+2"), {"MOVLW\t_buf+2", "MOVWF\t_p+0"}},
      {AddressOf(rom, 2), {"MOVLW\t#_tab", "MOVWF\t_p+0", "MOVLW\t@#_tab", "MOVWF\t_p+1"}},
      {AddressOf(ram, 3), {"MOVLW\t_buf", "MOVWF\t_p+0", "MOVLW\t@_buf", "MOVWF\t_p+1", "MOVLW\t@@_buf", "MOVWF\t_p+2"}},
      {AddressOf(ram, 4), {"MOVLW\t_buf", "MOVWF\t_p+0", "MOVLW\t@_buf", "MOVWF\t_p+1", "MOVLW\t@@_buf", "MOVWF\t_p+2",
                           "MOVLW\t@@@_buf", "MOVWF\t_p+3"}},
      // A function pointer's third byte addresses the parameter block; none without parameters.
      {AddressOf(g, 3), {"MOVLW\t#_g", "MOVWF\t_p+0", "MOVLW\t@#_g", "MOVWF\t_p+1", "MOVLW\tFARG_g", "MOVWF\t_p+2"}},
      {AddressOf(f, 3), {"MOVLW\t#_f", "MOVWF\t_p+0", "MOVLW\t@#_f", "MOVWF\t_p+1"}},
      {AddressOf(f, 4), {"MOVLW\t#_f", "MOVWF\t_p+0", "MOVLW\t@#_f", "MOVWF\t_p+1", "CLRF\t_p+3"}},
  };
  for (const Case& c : cases) {
    TIntermObj* p = Var("_p", tcPointer, c.element->Size);
    p->InitList = {c.element};
    EXPECT_EQ(gen.InitialisationLines(*p), c.lines) << c.element->TypeLink->AsmName << " " << c.element->Size;
  }
  // An integer given with the pointer code is stored by value, 0x20 as 32.
  TIntermObj* integer = Const(0x20, tcPointer, 1);  // an integer used as an address: its bytes
  TIntermObj* p = Var("_p", tcPointer, 1);
  p->InitList = {integer};
  EXPECT_EQ(gen.InitialisationLines(*p), (Code{"MOVLW\t32", "MOVWF\t_p+0"}));
}

TEST_F(P16FuncTest, OnlyNonStaticRamLocalsWithAListAreFilledAtEntry) {
  TIntermObj* f = Function("f");
  TIntermObj* s = Var("f_s", tcArray, 2);  // char s[] = "a";
  s->InitList = {Const(97), Const(0)};
  TIntermObj* kept = Var("f_k", tcArray, 1);
  kept->StorageClass = scStatic;
  kept->InitList = {Const(1)};
  TIntermObj* rom = Var("f_r", tcArray, 1);
  rom->Storage = skReadOnly;
  rom->InitList = {Const(2)};
  // Only s is filled. The static, the read-only and the list-less locals get no stores, so the
  // body is s's two pairs then RETURN.
  f->Locals = {kept, s, rom, Var("f_plain")};
  mir.BeginRoutine(f);
  mir.EndRoutine(f);
  const Code body = Body();
  EXPECT_EQ(body, (Code{"MOVLW 97", "MOVWF f_s+0", "MOVLW 0", "MOVWF f_s+1", "RETURN"}));
  // Every line the generator wrote is a plain instruction record, none is user assembly.
  for (const TTVLStructure& r : gen.Unit) {
    if (r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction) {
      EXPECT_EQ(r.Kind(), rkInstruction) << "the generator's own lines are no user assembly";
    }
  }
}

TEST_F(P16FuncTest, GlobalInitialisationCarriesEachDeclarationsPosition) {
  std::vector<std::string> files{"main.c", "defs.h"};
  TIntermObj* a = Var("_a");
  a->SetValue(1);
  a->FileName = "defs.h";
  a->Line = 7;
  TIntermObj* b = Var("_b");
  b->SetValue(2);
  b->FileName = "elsewhere.c";  // not a file of this unit: the index stays
  b->Line = 9;
  TIntermObj* table = Var("_t", tcArray, 1);
  table->Storage = skReadOnly;  // a program-memory table has no stores
  table->InitList = {Const(3)};
  std::vector<TIntermObj*> globals{a, b, table};
  // The generator keeps pointers to these locals, so they must live until Generate returns.
  gen.SourceFiles = &files;
  gen.GlobalVariables = &globals;
  // The routine takes the assembly name "GlobalInimain" without the "_" that Function adds.
  TIntermObj* ini = Function("GlobalInimain");
  ini->AsmName = "GlobalInimain";
  TinstMIR* begin = mir.BeginRoutine(ini);
  begin->Line = 3;
  TinstMIR* end = mir.EndRoutine(ini);
  end->Line = 3;
  gen.Generate(mir);
  std::vector<std::pair<std::string, std::pair<int32_t, int32_t>>> placed;
  for (const TTVLStructure& r : gen.Unit)
    if (r.Kind() == rkInstruction) placed.push_back({RecordText(r), {r.Ints[5], r.Ints[2]}});
  using P = std::pair<int32_t, int32_t>;
  const std::vector<std::pair<std::string, P>> expected{
      {"MOVLW 1", P{1, 7}}, {"MOVWF _a+0", P{1, 7}}, {"MOVLW 2", P{1, 9}}, {"MOVWF _b+0", P{1, 9}},
      {"RETURN", P{0, 3}}};
  EXPECT_EQ(placed, expected);
}

}  // namespace
}  // namespace dedavi::testing
