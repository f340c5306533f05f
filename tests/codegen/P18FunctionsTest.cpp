// Functions, interrupts, calls, addresses, program-memory reads, bit stores, initial values and
// inline assembly of the PIC18 generator.

#include "P18TestSupport.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi::testing {
namespace {

// The high-priority prologue with context saving copies out only the two FSR pairs, low byte then
// high byte, through MOVFF. The low-priority set below also saves WREG, STATUS and BSR.
const Code kHighSave{"MOVFF FSR0L,?saveFSR0", "MOVFF FSR0H,?saveFSR0+1", "MOVFF FSR1L,?saveFSR1",
                     "MOVFF FSR1H,?saveFSR1+1"};
// The epilogue opens with the end label that each early return jumps to. Every path out of the
// interrupt therefore runs the same restores before RETFIE.
const Code kHighRestore{"L_Interrupt_end:", "MOVFF ?saveFSR0,FSR0L", "MOVFF ?saveFSR0+1,FSR0H",
                        "MOVFF ?saveFSR1,FSR1L", "MOVFF ?saveFSR1+1,FSR1H", "RETFIE"};
// The low-priority prologue saves WREG, STATUS and BSR before the FSR pairs, each into its own
// ?Low_ cell, so it does not share cells with the high-priority set.
const Code kLowSave{"MOVFF WREG,?Low_saveWERG",     "MOVFF STATUS,?Low_saveSTATUS", "MOVFF BSR,?Low_saveBSR",
                    "MOVFF FSR0L,?Low_saveFSR0",    "MOVFF FSR0H,?Low_saveFSR0+1", "MOVFF FSR1L,?Low_saveFSR1",
                    "MOVFF FSR1H,?Low_saveFSR1+1"};
// Restores come in the same order as the saves and end in RETFIE 0. The label comes first so that
// jumps from early returns land before the first restore.
const Code kLowRestore{"L_Low_Interrupt_end:",         "MOVFF ?Low_saveWERG,WREG",     "MOVFF ?Low_saveSTATUS,STATUS",
                       "MOVFF ?Low_saveBSR,BSR",        "MOVFF ?Low_saveFSR0,FSR0L",    "MOVFF ?Low_saveFSR0+1,FSR0H",
                       "MOVFF ?Low_saveFSR1,FSR1L",     "MOVFF ?Low_saveFSR1+1,FSR1H",  "RETFIE 0"};

// Concatenates the pieces in the order given, so a case can be written as prologue, body and
// epilogue.
Code Joined(std::initializer_list<Code> parts) {
  Code out;
  for (const Code& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// A function's kind decides how its returns come out. An ordinary function gives RETURN and main
// ends in GOTO $, which loops on itself. Both interrupts turn every return into a GOTO to their
// end label, with or without the save and restore code. Both spellings of the low interrupt's name
// are recognised.
TEST_F(P18FuncTest, EachKindOfFunctionEndsItsOwnWay) {
  struct Case {
    std::string name;
    bool noContextSave;
    Code body;
  };
  // return; label; return; end: the last return is left to the end of the function.
  const Case cases[] = {
      {"f", false, {"RETURN", "L_x:", "RETURN"}},
      {"main", false, {"RETURN", "L_x:", "GOTO $"}},
      {"interrupt", false, Joined({kHighSave, {"GOTO L_Interrupt_end", "L_x:"}, kHighRestore})},
      {"interrupt", true, {"GOTO L_Interrupt_end", "L_x:", "L_Interrupt_end:", "RETFIE"}},
      {"Interrupt_Low", false, Joined({kLowSave, {"GOTO L_Low_Interrupt_end", "L_x:"}, kLowRestore})},
      {"interrupt_low", true, {"GOTO L_Low_Interrupt_end", "L_x:", "L_Low_Interrupt_end:", "RETFIE 0"}},
  };
  for (const Case& c : cases) {
    // The fixture's generator outlives the loop, so each case sets the flag itself rather than
    // inheriting it from the case before.
    gen.NoContextSave = c.noContextSave;
    EXPECT_EQ(BodyOfReturns(c.name), c.body) << c.name << " nosave " << c.noContextSave;
  }
}

TEST_F(P18FuncTest, TheEntryLabelNamesTheFunctionAndCarriesNoPosition) {
  TIntermObj* f = Function("f");
  TIntermObj* s = Function("s");
  s->AsmName = "_s_static1";
  s->StorageClass = scStatic;
  for (TIntermObj* function : {f, s}) {
    mir.BeginRoutine(function)->Line = 12;
    mir.EndRoutine(function);
  }
  gen.Generate(mir);
  std::vector<const TTVLStructure*> labels;
  std::vector<int32_t> kinds;
  for (const TTVLStructure& r : gen.Unit) {
    kinds.push_back(r.Kind());
    if (r.Kind() == rkLabel) labels.push_back(&r);
  }
  // A record whose kind was never set would show up as rkEmpty; none may appear.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), rkEmpty), 0);
  ASSERT_EQ(labels.size(), 2u);
  EXPECT_EQ(labels[0]->Strs[0], "_f");
  EXPECT_EQ(labels[0]->Strs[2], "f");
  EXPECT_EQ(labels[0]->Ints[2], 0);
  EXPECT_EQ(labels[1]->Strs[0], "_s_static1");
  EXPECT_EQ(labels[1]->Strs[2], "");  // a static function's C name stays hidden
}

// The pointer's first three bytes go into STACK_0..2 for the dispatcher _____DoIFC. Because those
// scratch registers are used, main's EffectiveWidth must have its low three bits set.
TEST_F(P18FuncTest, CallThroughAPointerPassesTheCodeAddressInScratchRegisters) {
  TIntermObj* main = Function("main");
  TIntermObj* p = Var("_fp", tcPointer, 5);
  TIntermObj* target = Var("*_fp", tcFunction);
  target->Indirect = p;
  mir.BeginRoutine(main);
  mir.Call(nullptr, target, "");
  mir.EndRoutine(main);
  EXPECT_EQ(Body(), (Code{"MOVFF _fp,STACK_0", "MOVFF _fp+1,STACK_1", "MOVFF _fp+2,STACK_2", "CALL _____DoIFC",
                          "GOTO $"}));
  EXPECT_EQ(main->EffectiveWidth & 7, 7);  // STACK_0..2 in the function's scratch mask
}

// The pointer's size picks the bytes written. A 2-byte pointer to RAM gets _x and @_x. A 3-byte
// pointer to a read-only table gets #, @# and @@#. A 5-byte pointer to a function gets the three
// code bytes and then the two bytes of its FARG block, or two zeros when the function has no
// parameters.
TEST_F(P18FuncTest, AddressesHaveTheWidthOfTheirPointers) {
  TIntermObj* table = Var("_t", tcArray, 3);
  table->Storage = skReadOnly;
  TIntermObj* g = Function("g");
  g->Params.push_back(Var("FARG_g"));
  TIntermObj* f = Function("f");
  mir.AddressOf(Var("_p", tcPointer, 2), Var("_x"));
  mir.AddressOf(Var("_q", tcPointer, 3), table);
  mir.AddressOf(Var("_r", tcPointer, 5), g);
  mir.AddressOf(Var("_s", tcPointer, 5), f);
  EXPECT_EQ(Generate(), (Code{"MOVLW _x", "MOVWF _p", "MOVLW @_x", "MOVWF _p+1",
                              "MOVLW #_t", "MOVWF _q", "MOVLW @#_t", "MOVWF _q+1", "MOVLW @@#_t", "MOVWF _q+2",
                              "MOVLW #_g", "MOVWF _r", "MOVLW @#_g", "MOVWF _r+1", "MOVLW @@#_g", "MOVWF _r+2",
                              "MOVLW FARG_g", "MOVWF _r+3", "MOVLW @FARG_g", "MOVWF _r+4",
                              "MOVLW #_f", "MOVWF _s", "MOVLW @#_f", "MOVWF _s+1", "MOVLW @@#_f", "MOVWF _s+2",
                              "MOVLW 0", "MOVWF _s+3", "MOVLW 0", "MOVWF _s+4"}));
  // None of these address forms may raise a message.
  EXPECT_TRUE(told.empty());
}

// The generator loads all three pointer bytes into TBLPTRL/H/U, then reads each byte with TBLRD*+,
// which steps the pointer, and copies TABLAT out. For _l with 4 bytes this gives four reads into
// _l, _l+1, _l+2 and _l+3.
TEST_F(P18FuncTest, ProgramMemoryIsReadThroughTheTablePointer) {
  struct Case {
    TIntermObj* d;
    int bytes;
  };
  TIntermObj* p = Var("_p", tcPointer, 3);
  const Case cases[] = {{Var("_c"), 1}, {Var("_f", tcFloat24, 3), 3}, {Var("_l", tcLong, 4), 4}};
  for (const Case& c : cases) {
    // Generator and MIR are emptied so that each Generate sees only this case's dereference.
    gen.Reset();
    mir.Clear();
    TIntermObj* target = Var("*_p", c.d->TypeCode, c.d->Size);
    mir.Deref(c.d, target)->Src1 = p;
    Code expected{"MOVFF _p,TBLPTRL", "MOVFF _p+1,TBLPTRH", "MOVFF _p+2,TBLPTRU"};
    for (int k = 0; k < c.bytes; ++k) {
      expected.push_back("TBLRD*+");
      // Byte 0 is the plain name with no "+0"; later bytes get "+k".
      expected.push_back("MOVFF TABLAT," + c.d->AsmName + (k ? "+" + std::to_string(k) : ""));
    }
    EXPECT_EQ(Generate(), expected) << c.bytes;
  }
}

// When the source is a constant address, TBLPTR is loaded from MOVLW literals of the table's code
// address instead of from a variable.
TEST_F(P18FuncTest, AConstantProgramMemoryPointerIsLoadedAsLiterals) {
  TIntermObj* table = Var("_t", tcArray, 3);
  table->Storage = skReadOnly;
  TIntermObj* address = AddressOf(table, 3);
  mir.Deref(Var("_c"), Var("*_t"))->Src1 = address;
  EXPECT_EQ(Generate(), (Code{"MOVLW #_t", "MOVWF TBLPTRL", "MOVLW @#_t", "MOVWF TBLPTRH", "MOVLW @@#_t",
                              "MOVWF TBLPTRU", "TBLRD*+", "MOVFF TABLAT,_c"}));
}

// A bit store puts the mask into W only when bit 0 of _s is set (8 for _flags, 32 for the member).
// The sequence XORWF, ANDLW mask, XORWF then changes just that bit of the target. A member behind
// a pointer is reached through FSR1 and INDF1.
TEST_F(P18FuncTest, BitStores) {
  TIntermObj* flags = Var("_flags");
  flags->BaseType = btBitField;
  flags->Value = 301;
  TIntermObj* p = Var("_p", tcPointer, 2);
  TIntermObj* member = Var("*_p");
  member->Indirect = p;
  member->BaseType = btBitField;
  member->Value = 501;
  mir.SetBit(flags, Var("_s"));
  mir.SetBit(member, Var("_s"));
  EXPECT_EQ(Generate(), (Code{"MOVLW 0", "BTFSC _s,0", "MOVLW 8", "XORWF _flags,0", "ANDLW 8", "XORWF _flags,1",
                              "MOVFF _p,FSR1L", "MOVFF _p+1,FSR1H", "MOVLW 0", "BTFSC _s,0", "MOVLW 32",
                              "XORWF INDF1,0", "ANDLW 32", "XORWF INDF1,1"}));
}

// Initialisation lines use tabs and explicit +0 offsets. g's 5-byte slot holds the code address
// and its FARG_g address. f has no parameters, so only its three code bytes at +5..+7 are written
// and +8 and +9 are skipped. The RAM array's 4-byte address fills +10..+13.
TEST_F(P18FuncTest, FunctionPointerInitialValuesAddressTheParameterBlock) {
  TIntermObj* f = Function("f");
  TIntermObj* g = Function("g");
  g->Params.push_back(Var("FARG_g"));
  TIntermObj* ram = Var("_buf", tcArray, 8);
  TIntermObj* v = Var("_p", tcStruct, 14);
  v->InitList = {AddressOf(g, 5), AddressOf(f, 5), AddressOf(ram, 4)};
  EXPECT_EQ(gen.InitialisationLines(*v),
            (Code{"MOVLW\t#_g", "MOVWF\t_p+0", "MOVLW\t@#_g", "MOVWF\t_p+1", "MOVLW\t@@#_g", "MOVWF\t_p+2",
                  "MOVLW\tFARG_g", "MOVWF\t_p+3", "MOVLW\t@FARG_g", "MOVWF\t_p+4",
                  "MOVLW\t#_f", "MOVWF\t_p+5", "MOVLW\t@#_f", "MOVWF\t_p+6", "MOVLW\t@@#_f", "MOVWF\t_p+7",
                  "MOVLW\t_buf", "MOVWF\t_p+10", "MOVLW\t@_buf", "MOVWF\t_p+11", "MOVLW\t@@_buf", "MOVWF\t_p+12",
                  "MOVLW\t@@@_buf", "MOVWF\t_p+13"}));
}

// The RETURN of the global initialiser carries the position of the last initialised variable, not
// of the routine's end. Its line is 7, and Ints[5] is 1, the index of "b.c" in SourceFiles.
TEST_F(P18FuncTest, TheEndOfGlobalInitialisationShowsAtTheLastVariable) {
  TIntermObj* ini = Function("GlobalIni_main");
  ini->AsmName = "GlobalIni_main";
  TIntermObj* a = Var("_a");
  a->Storage = skRam;
  a->SetValue(1);
  a->FileName = "b.c";
  a->Line = 7;
  std::vector<TIntermObj*> globals{a};
  std::vector<std::string> files{"a.c", "b.c"};
  gen.GlobalVariables = &globals;
  gen.SourceFiles = &files;
  mir.BeginRoutine(ini)->Line = 1;
  mir.EndRoutine(ini)->Line = 2;
  gen.Generate(mir);
  const TTVLStructure& ret = *std::find_if(gen.Unit.begin(), gen.Unit.end(), [](const TTVLStructure& r) {
    return r.Kind() == rkInstruction && r.Ints[1] == kPic18RETURN;
  });
  EXPECT_EQ(ret.Ints[2], 7);
  EXPECT_EQ(ret.Ints[5], 1);
}

// Known PIC18 lines pass unchanged. RLF is not in the PIC18 table, so it raises message 52 once
// and comes out as a DATA line.
TEST_F(P18FuncTest, InlineAssemblyUsesThePic18Table) {
  mir.Asm("TBLRD*+", 1);
  mir.Asm("RLCF _x,1", 1);
  mir.Asm("RLF _x,1", 1);  // a PIC16 name: unknown here
  std::vector<int> numbers;
  gen.OnAsmMessage = [&](std::unique_ptr<TErrorStructure> m) { numbers.push_back(m->Number); };
  EXPECT_EQ(Generate(), (Code{"TBLRD*+", "RLCF _x,1", "DATA _x,1"}));
  EXPECT_EQ(numbers, (std::vector<int>{52}));
}

// 59 marks a wrong operand count and 52 an unknown mnemonic. ADDWF, RETFIE and CALL accept their
// optional operand either way, and a bare label is accepted.
TEST(Pic18AsmLineCheck, OperandCountsByForm) {
  struct Case {
    const char* line;
    int number;  // 0: no message
  };
  const Case cases[] = {
      {"MOVFF a,b", 0},   {"MOVFF a", 59},     {"ADDWF x", 0},      {"ADDWF x,0", 0},  {"BSF x", 59},
      {"BSF x,3", 0},     {"RETFIE", 0},       {"RETFIE 1", 0},     {"TBLRD*+ x", 59}, {"LFSR 0,100h", 0},
      {"CALL f", 0},      {"CALL f,1", 0},     {"GOTO", 59},        {"NOSUCH x", 52},  {"here:", 0},
  };
  for (const Case& c : cases) {
    const auto problem = CheckPic18AsmLine(c.line);
    // A null result means no message and is compared as 0.
    EXPECT_EQ(problem ? problem->Number : 0, c.number) << c.line;
  }
}

}  // namespace
}  // namespace dedavi::testing
