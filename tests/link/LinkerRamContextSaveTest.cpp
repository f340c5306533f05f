// Interrupt context-save code: where the copies of shared scratch registers, the table pointer
// and the in-circuit debugger's state land around the code generator's own save sequences.

#include <gtest/gtest.h>

#include <stdexcept>

#include "LinkerRamFixture.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi {
namespace {

void Instr(TNewTVLFile& out, const std::string& s0, int32_t line = 7) {
  TTVLStructure& r = out.Add(rkInstruction);
  r.Ints[1] = 13;
  r.Ints[2] = line;
  r.Strs[0] = s0;
}
void Label(TNewTVLFile& out, const std::string& name) { out.Add(rkLabel).Strs[0] = name; }

// An interrupt routine as the generator leaves it: `saves` instructions after the entry label,
// one body instruction, the end label, `restores` instructions and RETFIE.
void InterruptCode(TNewTVLFile& out, const std::string& name, const std::string& endLabel, int saves, int restores) {
  // The begin record carries the routine name, so Listing can select it. The end record carries
  // ";---endproc---" plus the name.
  out.Add(rkFunctionBegin).Strs[0] = name;
  Label(out, name);
  for (int i = 1; i <= saves; ++i) Instr(out, "save" + std::to_string(i));
  Instr(out, "body");
  Label(out, endLabel);
  for (int i = 1; i <= restores; ++i) Instr(out, "restore" + std::to_string(i));
  Instr(out, "retfie");
  out.Add(rkFunctionEnd).Strs[0] = ";---endproc---" + name;
}

// A main with one body instruction, used to show the context-save pass leaves main unchanged.
void MainCode(TNewTVLFile& out) {
  out.Add(rkFunctionBegin).Strs[0] = "main";
  Label(out, "main");
  Instr(out, "loop");
  out.Add(rkFunctionEnd).Strs[0] = ";---endproc---main";
}

// One line per record: instructions as opcode and operands, labels with a colon.
std::vector<std::string> Listing(const TNewTVLFile& out, const std::string& function) {
  std::vector<std::string> lines;
  // The inside flag is recomputed at every begin record and cleared at end, so only the records of
  // the named function are listed. Other opcodes are printed as their number, the first operand,
  // and the second after a comma when present.
  bool inside = false;
  for (const TTVLStructure& r : out) {
    if (r.Kind() == rkFunctionBegin) inside = r.Strs[0] == function;
    if (!inside) continue;
    switch (r.Kind()) {
      case rkFunctionBegin: lines.push_back("begin " + r.Strs[0]); break;
      case rkLabel: lines.push_back(r.Strs[0] + ":"); break;
      case rkFunctionEnd: lines.push_back("end"); inside = false; break;
      default:
        if (r.Ints[1] == 13) {
          lines.push_back(r.Strs[0]);
        } else {
          std::string text = std::to_string(r.Ints[1]) + " " + r.Strs[0];
          if (!r.Strs[1].empty()) text += ", " + r.Strs[1];
          lines.push_back(text);
        }
    }
  }
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LinkerContextSave, Pic16SavesSharedScratchRegistersAroundTheGeneratorsSequences) {
  TRamLinkerState s("P16F877A");
  // The file table puts isr.c at index 2, which the Ints[5] checks below expect for the inserted
  // records.
  s.Linker.SourceFiles = {"defs.c", "prog.c", "isr.c"};
  auto* isr = s.Function(s.Linker.IntTree, "interrupt", 0);
  isr->FileName = "isr.c";
  isr->Line = 30;
  MainCode(s.Linker.Output);
  InterruptCode(s.Linker.Output, "interrupt", "L_Interrupt_end", 9, 8);
  // Shared with main: 0x19 & 0x0B = 0x09, that is STACK_0 and STACK_3. The copies go after the
  // nine generator saves and again after the end label, before the eight restores. Both groups run
  // from the highest register down: 3, then 0.
  s.Linker.IntScratch = 0x19;   // STACK_0, STACK_3, STACK_4
  s.Linker.MainScratch = 0x0B;  // STACK_0, STACK_1, STACK_3

  s.Linker.InsertContextSave();
  EXPECT_EQ(Listing(s.Linker.Output, "interrupt"),
            (Lines{"begin interrupt", "interrupt:", "save1", "save2", "save3", "save4", "save5", "save6", "save7",
                   "save8", "save9", "11 STACK_3, 0", "12 STSAVED_3", "11 STACK_0, 0", "12 STSAVED_0", "body",
                   "L_Interrupt_end:", "11 STSAVED_3, 0", "12 STACK_3", "11 STSAVED_0, 0", "12 STACK_0",
                   "restore1", "restore2", "restore3", "restore4", "restore5", "restore6", "restore7", "restore8",
                   "retfie", "end"}));
  EXPECT_EQ(Listing(s.Linker.Output, "main"), (Lines{"begin main", "main:", "loop", "end"}));

  // Prologue lines are the routine's, epilogue lines the end record's; both in its source file.
  auto find = [&](int32_t opcode, const std::string& s0) -> const TTVLStructure& {
    // Throws when no such record exists, so a missing instruction fails the test instead of
    // reading a bad reference.
    for (const TTVLStructure& r : s.Linker.Output)
      if (r.Kind() == rkInstruction && r.Ints[1] == opcode && r.Strs[0] == s0) return r;
    throw std::runtime_error("no " + s0);
  };
  EXPECT_EQ(find(11, "STACK_3").Ints[2], 30);
  EXPECT_EQ(find(11, "STACK_3").Ints[5], 2);
  EXPECT_EQ(find(11, "STSAVED_3").Ints[2], 0);
  EXPECT_EQ(find(11, "STSAVED_3").Ints[5], 2);
}

// The interrupt and main both call through the library dispatcher: the interrupt keeps its
// variables first and puts them back first.
TEST(LinkerContextSave, Pic16DispatcherStateIsSavedFirstAndRestoredFirst) {
  TRamLinkerState s("P16F877A");
  auto* isr = s.Function(s.Linker.IntTree, "interrupt", 0);
  // Because elsewhere.c is not in the file table, the inserted records get file index 1, checked
  // through Output[12].
  isr->FileName = "elsewhere.c";  // not in the program's file table: index 1
  for (int i = 1; i <= 3; ++i) {
    TIntermObj* saved = s.Local(isr, "sdicp" + std::to_string(i), 1);
    saved->Ident = "?int_sdicp" + std::to_string(i);
    saved->AsmName = "int_sdicp" + std::to_string(i);
  }
  InterruptCode(s.Linker.Output, "interrupt", "L_Interrupt_end", 9, 8);
  {
    // Even when no scratch register is shared.
    TRamLinkerState alone("P16F877A");
    auto* handler = alone.Function(alone.Linker.IntTree, "interrupt", 0);
    for (int i = 1; i <= 3; ++i) {
      TIntermObj* saved = alone.Local(handler, "sdicp" + std::to_string(i), 1);
      saved->Ident = "?int_sdicp" + std::to_string(i);
      saved->AsmName = "int_sdicp" + std::to_string(i);
    }
    InterruptCode(alone.Linker.Output, "interrupt", "L_Interrupt_end", 9, 8);
    alone.Linker.InsertContextSave();
    const Lines listing = Listing(alone.Linker.Output, "interrupt");
    EXPECT_EQ(Lines(listing.begin() + 11, listing.begin() + 17),
              (Lines{"11 ___DoICPSavePCLATH, 0", "12 int_sdicp1", "11 ___DoICPHiAddr, 0", "12 int_sdicp2",
                     "11 ___DoICPLoAddr, 0", "12 int_sdicp3"}));
  }
  // Both masks are 0x01, so STACK_0 is shared and its copy follows the dispatcher's three.
  s.Linker.IntScratch = 0x01;
  s.Linker.MainScratch = 0x01;

  s.Linker.InsertContextSave();
  const Lines listing = Listing(s.Linker.Output, "interrupt");
  // Listing indexes: 0 is begin, 1 the label, 2..10 save1..save9 and 11..18 the eight inserted
  // saves. Then come body at 19, the end label at 20, and the inserted restores from 21. In the
  // restores the dispatcher state also comes first.
  const Lines prologue(listing.begin() + 11, listing.begin() + 19);
  EXPECT_EQ(prologue, (Lines{"11 ___DoICPSavePCLATH, 0", "12 int_sdicp1", "11 ___DoICPHiAddr, 0", "12 int_sdicp2",
                             "11 ___DoICPLoAddr, 0", "12 int_sdicp3", "11 STACK_0, 0", "12 STSAVED_0"}));
  const Lines epilogue(listing.begin() + 21, listing.begin() + 29);
  EXPECT_EQ(epilogue, (Lines{"11 int_sdicp1, 0", "12 ___DoICPSavePCLATH", "11 int_sdicp2, 0", "12 ___DoICPHiAddr",
                             "11 int_sdicp3, 0", "12 ___DoICPLoAddr", "11 STSAVED_0, 0", "12 STACK_0"}));
  EXPECT_EQ(listing[20], "L_Interrupt_end:");
  // Output index 12 is the second inserted record, the copy into int_sdicp1.
  EXPECT_EQ(s.Linker.Output[12].Ints[5], 1);
}

TEST(LinkerContextSave, Pic18CopiesRightAfterTheEntryLabelAndBeforeRetfie) {
  TRamLinkerState s("P18F452", kSmallPic18Map);
  s.Function(s.Linker.IntTree, "interrupt", 0);
  InterruptCode(s.Linker.Output, "interrupt", "L_Interrupt_end", 2, 2);
  // The interrupt shares bit 0 with main (0x09 & 0x01) and bit 3 with the low-priority routine
  // (0x09 & 0x08). That gives STACK_3 and STACK_0. On PIC18 each copy is a single opcode-17 record
  // with source and target.
  s.Linker.IntScratch = 0x09;
  s.Linker.LowScratch = 0x08;
  s.Linker.MainScratch = 0x01;
  s.Linker.MainUsesTblptr = s.Linker.IntUsesTblptr = true;

  s.Linker.InsertContextSave();
  // Inserted right after the entry label, before the generator's saves, and right before RETFIE,
  // after its restores. In both places the table pointer bytes 2..0 come first, then the scratch
  // registers from high to low.
  EXPECT_EQ(Listing(s.Linker.Output, "interrupt"),
            (Lines{"begin interrupt", "interrupt:", "17 TBLPTRL+2, TBLPTRSAVED_2", "17 TBLPTRL+1, TBLPTRSAVED_1",
                   "17 TBLPTRL+0, TBLPTRSAVED_0", "17 STACK_3, STSAVED_3", "17 STACK_0, STSAVED_0", "save1",
                   "save2", "body", "L_Interrupt_end:", "restore1", "restore2", "17 TBLPTRSAVED_2, TBLPTRL+2",
                   "17 TBLPTRSAVED_1, TBLPTRL+1", "17 TBLPTRSAVED_0, TBLPTRL+0", "17 STSAVED_3, STACK_3",
                   "17 STSAVED_0, STACK_0", "retfie", "end"}));
}

TEST(LinkerContextSave, Pic18LowPriorityInterruptSavesWhatItSharesWithMain) {
  const struct Case {
    const char* what;
    uint32_t main, low;
    bool tblptr;
    Lines saves, restores;
  } cases[] = {
      {"scratch registers", 0x06, 0x0C, false, {"17 STACK_2, LOW_STSAVED_2"}, {"17 LOW_STSAVED_2, STACK_2"}},
      {"scratch and table pointer", 0x01, 0x01, true,
       {"17 TBLPTRL+2, LOW_TBLPTRSAVED_2", "17 TBLPTRL+1, LOW_TBLPTRSAVED_1", "17 TBLPTRL+0, LOW_TBLPTRSAVED_0",
        "17 STACK_0, LOW_STSAVED_0"},
       {"17 LOW_TBLPTRSAVED_2, TBLPTRL+2", "17 LOW_TBLPTRSAVED_1, TBLPTRL+1", "17 LOW_TBLPTRSAVED_0, TBLPTRL+0",
        "17 LOW_STSAVED_0, STACK_0"}},
      // Its save variables exist, so it must be saved even with no scratch register shared.
      {"table pointer alone", 0x01, 0x02, true,
       {"17 TBLPTRL+2, LOW_TBLPTRSAVED_2", "17 TBLPTRL+1, LOW_TBLPTRSAVED_1", "17 TBLPTRL+0, LOW_TBLPTRSAVED_0"},
       {"17 LOW_TBLPTRSAVED_2, TBLPTRL+2", "17 LOW_TBLPTRSAVED_1, TBLPTRL+1", "17 LOW_TBLPTRSAVED_0, TBLPTRL+0"}},
  };
  // Per case: 0x06 & 0x0C = 0x04 saves STACK_2. 0x01 & 0x02 = 0 shares no register, so only the
  // three table-pointer bytes are copied.
  for (const Case& c : cases) {
    TRamLinkerState s("P18F452", kSmallPic18Map);
    s.Function(s.Linker.LowTree, "interrupt_low", 0);
    InterruptCode(s.Linker.Output, "interrupt_low", "L_Low_Interrupt_end", 1, 1);
    s.Linker.MainScratch = c.main;
    s.Linker.LowScratch = c.low;
    s.Linker.MainUsesTblptr = s.Linker.LowUsesTblptr = c.tblptr;

    s.Linker.InsertContextSave();
    // The expected listing: the inserted saves go between the label and save1, the restores
    // between restore1 and retfie.
    Lines expected{"begin interrupt_low", "interrupt_low:"};
    expected.insert(expected.end(), c.saves.begin(), c.saves.end());
    for (const char* line : {"save1", "body", "L_Low_Interrupt_end:", "restore1"}) expected.push_back(line);
    expected.insert(expected.end(), c.restores.begin(), c.restores.end());
    expected.push_back("retfie");
    expected.push_back("end");
    EXPECT_EQ(Listing(s.Linker.Output, "interrupt_low"), expected) << c.what;
  }
}

TEST(LinkerContextSave, NothingIsInsertedWithoutSharingOrWithSavingOff) {
  const struct Case {
    const char* what;
    uint32_t main, high;
    bool noContextSave;
  } cases[] = {
      {"no register shared", 0x0F, 0x30, false},
      {"context saving switched off", 0x0F, 0x0F, true},
  };
  // 0x0F & 0x30 = 0 shares nothing, and the second case shares everything but has saving off;
  // neither adds a record.
  for (const Case& c : cases) {
    TRamLinkerState s("P16F877A");
    s.Function(s.Linker.IntTree, "interrupt", 0);
    InterruptCode(s.Linker.Output, "interrupt", "L_Interrupt_end", 9, 8);
    const size_t before = s.Linker.Output.Count();
    s.Linker.MainScratch = c.main;
    s.Linker.IntScratch = c.high;
    s.Linker.NoContextSave = c.noContextSave;
    s.Linker.InsertContextSave();
    EXPECT_EQ(s.Linker.Output.Count(), before) << c.what;
  }
}

TEST(LinkerContextSave, AnInterruptTooShortForTheSequencesIsLeftAlone) {
  TRamLinkerState s("P16F877A");
  s.Function(s.Linker.IntTree, "interrupt", 0);
  // Only begin and end records, with no entry label or RETFIE: the pass inserts nothing and
  // reports no error.
  s.Linker.Output.Add(rkFunctionBegin).Strs[0] = "interrupt";
  s.Linker.Output.Add(rkFunctionEnd);
  s.Linker.IntScratch = s.Linker.MainScratch = 0x01;
  s.Linker.InsertContextSave();
  EXPECT_EQ(s.Linker.Output.Count(), 2u);
  EXPECT_EQ(s.Linker.ErrorCount(), 0);
}

}  // namespace
}  // namespace dedavi
