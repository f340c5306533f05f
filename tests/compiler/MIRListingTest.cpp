/*
 * Tests the MIR listing, which writes each routine's instructions as text under the source line
 * they came from. The fixture keeps a current file and line that the machine's OnSourcePosition
 * hands out, so each emitted instruction is tagged by the last At call. It also writes a source
 * file on disk that the listing must find and read. Listing runs Optimize to split the list into
 * routines, then calls ListRoutine on each and returns the collected ListingLines.
 */
#include "compiler/MIRListing.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "compiler/MIRMachine.h"
#include "compiler/IntermObj.h"
#include "project/Paths.h"
#include "project/ProjectInfo.h"

namespace dedavi {
namespace {

namespace fs = std::filesystem;

class MIRListingTest : public ::testing::Test {
 protected:
  // The folder name carries the process id, so concurrent runs do not share it. The file is stored
  // as Main.C with CR LF endings and surrounding spaces, while instructions name main.c. The
  // expected lines therefore show the file found regardless of case, and its text with spaces and
  // line ends trimmed.
  void SetUp() override {
    dir = fs::temp_directory_path() / ("mirlisting_" + std::to_string(getpid()));
    fs::create_directories(dir);
    // Stored with CR LF and a different case than the compiler reports it.
    WriteFileText((dir / "Main.C").string(), "char x;\r\nvoid f(void)\r\n{\r\n   x = 5;   \r\n  y = x + y;\r\n}\r\n");
    project.ProjectDir = dir.string() + "/";
    mir.Project = &project;
    mir.OnSourcePosition = [this](std::string& f, int32_t& l) {
      f = file;
      l = line;
    };
  }
  void TearDown() override { fs::remove_all(dir); }

  TIntermObj* Var(const char* name) {
    TIntermObj* obj = objects.Create();
    obj->AsmName = name;
    return obj;
  }
  // Const makes a one-byte literal, which lists as its decimal value.
  TIntermObj* Const(int64_t value) {
    TIntermObj* obj = objects.Create();
    obj->Storage = skLiteral;
    obj->TypeCode = tcUChar;
    obj->SetValue(value);
    return obj;
  }
  void At(const char* f, int32_t l) {
    file = f;
    line = l;
  }
  // Optimize must run first, because the Routines the listing walks are filled only then.
  std::vector<std::string> Listing() {
    mir.Optimize();
    for (const auto& routine : mir.Optimizer->Routines) mir.ListRoutine(*routine);
    return mir.ListingLines;
  }

  fs::path dir;
  TProjectInfo project;
  // The listing is under test, not the optimizer: the base leaves the list as it was made.
  TMIRmachine mir{std::make_unique<TMIROptimizerBase>()};
  TIntermObjOwner objects;
  std::string file;
  int32_t line = 0;
};

TEST_F(MIRListingTest, RoutineListsEveryKindUnderItsSourceLine) {
  TIntermObj *f = Var("_f"), *x = Var("_x"), *y = Var("_y"), *t = Var("T1"), *p = Var("_p"), *fp = Var("_fp");
  TIntermObj* star = Var("?star");
  star->Indirect = p;
  TIntermObj* viaPointer = Var("?call");
  viaPointer->Indirect = fp;
  TIntermObj* half = objects.Create();
  half->Storage = skLiteral;
  half->TypeCode = tcFloat;
  half->SetFloatValue(1.5);

  At("main.c", 2);
  mir.BeginRoutine(f);
  At("main.c", 4);
  mir.Assign(x, Const(5));
  At("main.c", 5);
  mir.Add(t, x, y);
  mir.Assign(y, t)->OpTyped = false;
  mir.IfCompareGoto(x, y, "L_f_0", moLt);
  At("main.c", 6);
  mir.Assign(star, t);
  mir.Deref(t, star);
  mir.Label("L_f_0");
  mir.Call(t, f, "f");
  mir.Call(nullptr, viaPointer, "");
  mir.Asm("NOP", 1);
  mir.IfNotGoto(x, "L_f_1");
  mir.IfGoto(x, "L_f_1");
  mir.IfCompareGoto(x, Const(4), "L_f_1", moAnd);
  mir.Assign(y, half);
  mir.LogicalEnd();
  At("lost.c", 12);
  mir.SetBit(x, t);
  mir.Goto("L_f_1");
  At("main.c", 40);
  mir.Label("L_f_1");
  mir.Return(nullptr);
  At("main.c", 7);
  mir.EndRoutine(f);

  const std::vector<std::string> expected = {
      "_f:\n  begin",
      "//main.c,4 :: \t\tx = 5;",
      "\t_x <- 5",
      "//main.c,5 :: \t\ty = x + y;",
      "\tT1 <-  _x + _y",
      "\t_y <- T1  [Optimized To Dest]",
      "\tif ( _x < _y) then goto L_f_0",
      "//main.c,6 :: \t\t}",
      "\t*_p <- T1",
      "\tT1 <- *_p",
      "L_f_0:",
      "\tCALL f",
      "\tCALL (*_fp)",
      "\tasm: NOP",
      "\tif (!_x) then goto L_f_1",
      "\tif (_x) then goto L_f_1",
      "\tif () then goto L_f_1",
      "\t_y <- 1.5000000e+00",
      "tmi: LogicalEnd",
      "//lost.c,12 :: \t\t",  // a file that cannot be found reads as empty lines
      "\t_x <- setbit(T1)",
      "\tgoto\tL_f_1",
      "//main.c,40 :: \t\tunresolved line",
      "L_f_1:",
      "\treturn",
      "  end\n",
  };
  EXPECT_EQ(Listing(), expected);
}

// InstructionText is static and formats a single instruction. Binary forms put two spaces after
// the arrow, unary forms prefix their sign to the operand, and words stand in for mod, shifts,
// casts, checks and reads.
TEST_F(MIRListingTest, OperationFormsByOp) {
  TIntermObj *d = Var("d"), *a = Var("a"), *b = Var("b");
  const std::pair<uint8_t, const char*> forms[] = {
      {moAdd, "\td <-  a + b"},      {moSub, "\td <-  a - b"},        {moMul, "\td <-  a * b"},
      {moDiv, "\td <-  a / b"},      {moMod, "\td <-  a mod b"},      {moEq, "\td <-  a = b"},
      {moNe, "\td <-  a != b"},      {moGt, "\td <-  a > b"},         {moLt, "\td <-  a < b"},
      {moGe, "\td <-  a >= b"},      {moLe, "\td <-  a <= b"},        {moShr, "\td <-  a shr b"},
      {moShl, "\td <-  a shl b"},    {moAnd, "\td <-  a & b"},        {moOr, "\td <-  a | b"},
      {moXor, "\td <-  a ^ b"},      {moNot, "\td <- !a"},            {moBitNot, "\td <- ~a"},
      {moAddr, "\td <- addr(a)"},    {moDeref, "\td <- *a"},          {moCast, "\td <- (type cast)a"},
      {moCheck, "\td <- CHECK(a)"},  {moRead, "\td <- Read(a)"},      {moAssign, "\td <- a"},
      {moSetBit, "\td <- setbit(a)"}, {moNeg, "\td <- "},
  };
  for (auto [op, text] : forms) {
    TinstMIR ins;
    ins.Kind = mkOperation;
    ins.Op = op;
    ins.Dest = d;
    ins.Src1 = a;
    // IsBinaryOp decides whether b is given as Src2, so each form gets the operand count it
    // prints.
    ins.Src2 = IsBinaryOp(op) ? b : nullptr;
    EXPECT_EQ(TMIRListing::InstructionText(ins), text) << int(op);
  }
  TinstMIR gosub;
  gosub.Kind = mkGosub;
  gosub.Text = "L9";
  EXPECT_EQ(TMIRListing::InstructionText(gosub), "\tGOSUB\tL9");
  TinstMIR empty;  // an instruction the optimizer emptied produces no text
  EXPECT_EQ(TMIRListing::InstructionText(empty), "");
}

TEST_F(MIRListingTest, PositionLineOfAnUnknownFileIndexIsUnresolved) {
  TIntermObj* f = Var("_f");
  At("main.c", 4);
  mir.BeginRoutine(f);
  mir.Label("L")->FileIndex = -1;
  mir.Label("M")->FileIndex = 5;
  mir.Goto("L")->Line = 0;
  mir.EndRoutine(f);
  const std::vector<std::string> expected = {
      "_f:\n  begin", "//,4 :: \t\tunresolved line", "L:", "//,4 :: \t\tunresolved line", "M:",
      "//main.c,0 :: \t\tunresolved line", "\tgoto\tL", "  end\n",
  };
  EXPECT_EQ(Listing(), expected);
}

TEST_F(MIRListingTest, SaveListingWritesEveryRoutineAndClears) {
  // With ProjectDir pointing nowhere, the source must be found through SearchPath.
  project.ProjectDir = "/nonexistent/";
  project.SearchPath = {dir.string() + "/"};  // found through the search folders instead
  TIntermObj *f = Var("_f"), *g = Var("_g"), *x = Var("_x");
  At("main.c", 1);
  mir.BeginRoutine(f);
  mir.Assign(x, Const(1));
  mir.EndRoutine(f);
  mir.BeginRoutine(g);
  mir.EndRoutine(g);
  mir.Optimize();
  // The listing file takes the source name with a .mir extension.
  const std::string path = MIRListingFileName((dir / "main.c").string());
  EXPECT_EQ(ExtractFileName(path), "main.mir");
  // SaveListing writes each routine followed by a blank line and empties ListingLines. It returns
  // false when the target folder does not exist.
  ASSERT_TRUE(mir.SaveListing(path));
  EXPECT_TRUE(mir.ListingLines.empty());
  std::string text;
  ASSERT_TRUE(ReadFileText(path, text));
  EXPECT_EQ(text, "_f:\n  begin\n//main.c,1 :: \t\tchar x;\n\t_x <- 1\n  end\n\n_g:\n  begin\n  end\n\n");

  EXPECT_FALSE(mir.SaveListing((dir / "no" / "such" / "folder.mir").string()));
}

TEST_F(MIRListingTest, ListingTextBeforeOptimisationLeavesTheListAlone) {
  TIntermObj *f = Var("_f"), *x = Var("_x");
  At("main.c", 2);
  mir.Assign(x, Const(9));  // outside every routine: not listed
  mir.BeginRoutine(f);
  At("main.c", 3);
  mir.Goto("L");
  mir.Label("L");
  mir.EndRoutine(f);
  // MIRListingText builds the text straight from the instruction list and includes only what lies
  // between a begin and its end.
  EXPECT_EQ(MIRListingText(mir), "_f:\n  begin\n//main.c,3 :: \t\t{\n\tgoto\tL\nL:\n  end\n\n");
  // Count is 5: the stray Assign, begin, goto, label and end. Routines and ListingLines stay empty
  // because no optimisation or listing pass has run.
  EXPECT_EQ(mir.Count(), 5);
  EXPECT_TRUE(mir.Optimizer->Routines.empty());
  EXPECT_TRUE(mir.ListingLines.empty());
}

}  // namespace
}  // namespace dedavi
