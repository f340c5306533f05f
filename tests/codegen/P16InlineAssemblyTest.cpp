// Lines of inline assembly: labels, mnemonics looked up without regard to case, the record kind
// of the user's lines, the scratch-register mask and the messages about bad lines.

#include "P16FunctionsTestSupport.h"

#include "codegen/P16InlineAssembly.h"

namespace dedavi::testing {
namespace {

TEST_F(P16FuncTest, AsmLinesBecomeOneRecordEach) {
  struct Case {
    std::string line;
    Code written;
  };
  const Case cases[] = {
      {"loop:  ; wait here", {"loop:"}},
      {"  again :", {"again:"}},
      {"movlw 5", {"MOVLW 5"}},
      {"MOVF\tPORTB,0 ; read the port", {"MOVF PORTB,0"}},
      {"bsf PORTB , 3", {"BSF PORTB,3"}},
      {"  return", {"RETURN"}},
      {"MOVWF STACKPTR", {"MOVWF STACKPTR"}},  // a user name that merely starts like a scratch register
      {"FOO 1,2", {"DATA 1,2"}},                // unknown: opcode 0, left for the output writer to refuse
      {"; only a comment", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    gen.Reset();
    TMIRmachine list;
    list.Asm(c.line, 1);
    gen.Generate(list);
    EXPECT_EQ(Written(), c.written) << c.line;
  }
}

TEST_F(P16FuncTest, UserLinesAreMarkedAsSuch) {
  mir.Asm("NOP", 1);
  mir.Asm("NOP", 0);
  mir.Asm("CALL _f", 1);
  std::vector<std::string> told;
  gen.OnReference = [&](TIntermObj*, const std::string& name) { told.push_back(name); };
  gen.Generate(mir);
  std::vector<int32_t> kinds;
  for (const TTVLStructure& r : gen.Unit) kinds.push_back(r.Kind());
  EXPECT_EQ(kinds, (std::vector<int32_t>{rkAsmInstruction, rkInstruction, rkAsmInstruction}));
  EXPECT_EQ(told, (std::vector<std::string>{"_f"})) << "a CALL in user assembly is a call-graph edge too";
}

TEST_F(P16FuncTest, ScratchRegistersNamedInAsmJoinTheFunctionsMask) {
  TIntermObj* f = Function("f");
  ASSERT_EQ(f->EffectiveWidth, 1000000) << "a function the optimizer has not seen";
  mir.BeginRoutine(f);
  mir.Asm("MOVWF STACK_3", 1);
  mir.Asm("movf stack_2+3,0", 1);  // byte 3 of STACK_2 is STACK_5
  mir.Asm("MOVF W,STACK_9", 1);    // only the first operand counts
  mir.Asm("CLRF STACK_x", 1);      // not a scratch register name: written, not counted
  mir.EndRoutine(f);
  const Code body = Body();
  EXPECT_EQ(f->EffectiveWidth, (1 << 3) | (1 << 5));
  EXPECT_NE(std::find(body.begin(), body.end(), "CLRF STACK_x"), body.end());

  TIntermObj* g = Function("g");
  g->EffectiveWidth = 0x3;  // STACK_0 and STACK_1 from the optimizer
  TMIRmachine list;
  list.BeginRoutine(g);
  list.Asm("MOVWF STACK_15", 1);
  list.EndRoutine(g);
  gen.Generate(list);
  EXPECT_EQ(g->EffectiveWidth, 0x8003);
}

TEST(P16AsmCheck, MessagesForBadLines) {
  struct Case {
    std::string line;
    int number;  // 0: accepted
    std::string argument;
  };
  const Case cases[] = {
      {"MOVLW 5", 0, ""},
      {"movf PORTB", 0, ""},  // the destination may be left out
      {"MOVF PORTB,1", 0, ""},
      {"NOP ; fine", 0, ""},
      {"here:", 0, ""},
      {"", 0, ""},
      {"MOVLX 5", 52, "MOVLX"},
      {"movff a,b", 52, "movff"},
      {"BSF PORTB", 59, "BSF PORTB"},
      {"NOP 1", 59, "NOP 1"},
      {"MOVWF a,b", 59, "MOVWF a,b"},
      {"GOTO", 59, "GOTO"},
      {"MOVF a,1,2 ; three", 59, "MOVF a,1,2"},
      {"two words:", 59, "two words:"},
  };
  for (const Case& c : cases) {
    const auto problem = CheckPic16AsmLine(c.line);
    if (c.number == 0) {
      EXPECT_FALSE(problem) << c.line;
      continue;
    }
    ASSERT_TRUE(problem) << c.line;
    EXPECT_EQ(problem->Number, c.number) << c.line;
    EXPECT_EQ(problem->Argument, c.argument) << c.line;
  }
}

TEST_F(P16FuncTest, BadUserLinesAreReportedWithTheirPlaceAndStillWritten) {
  std::vector<std::unique_ptr<TErrorStructure>> messages;
  gen.OnAsmMessage = [&](std::unique_ptr<TErrorStructure> m) { messages.push_back(std::move(m)); };
  mir.SourceFiles = {"main.c"};
  mir.Asm("MOVLX 5", 1)->Line = 12;
  mir.Asm("BSF PORTB", 1)->Line = 13;
  mir.Asm("FOO", 0);  // the generator's own lines are not checked
  EXPECT_EQ(Generate(), (Code{"DATA 5", "BSF PORTB", "DATA"}));
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0]->Number, 52);
  EXPECT_EQ(messages[0]->Text, "Assembler instruction MOVLX was not found.");
  EXPECT_EQ(messages[0]->Line, 12);
  EXPECT_EQ(messages[0]->Unit, "main.c");
  EXPECT_EQ(messages[0]->Kind, mkError);
  EXPECT_EQ(messages[1]->Number, 59);
  EXPECT_EQ(messages[1]->Text, "Invalid assembler instruction BSF PORTB");
  EXPECT_EQ(messages[1]->Line, 13);
}

}  // namespace
}  // namespace dedavi::testing
