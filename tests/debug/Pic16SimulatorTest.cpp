/*
 * Tests the PIC16 simulator by assembling short programs with the test helper and loading them
 * into a simulator with a PIC16F877A memory layout. Each test steps the program with
 * ExecuteInstruction, or runs it with Start or RunPause, then checks RAM cells, flags, the program
 * counter and the cycle count. Load sets Records and FileNames before calling ProgramLoaded, and a
 * test that edits a record afterwards calls ProgramLoaded again. The case table covers arithmetic,
 * logic, skips, jumps, banking, indirect addressing and PCL. The separate tests cover faults, the
 * delay-loop shortcut, interrupts, deep calls, change marks, trace text and reads made from
 * outside a run.
 */
#include "debug/Pic16Simulator.h"

#include <gtest/gtest.h>

#include <memory>

#include "Pic16TestProgram.h"

namespace dedavi {
namespace {

using test::Assemble;

// W lives in an ordinary RAM cell, so tests set it with SetRam and read it through Ram like any
// other register.
constexpr std::uint32_t W = TPic16Simulator::WAddress;

// ProgramLoaded comes last so that it sees the final records and file names.
std::unique_ptr<TPic16Simulator> Load(const std::vector<TCodeRecord>& records) {
  auto sim = std::make_unique<TPic16Simulator>(test::Pic16F877ALayout());
  sim->Records = records;
  sim->FileNames = {"crt.c", "main.c"};
  sim->ProgramLoaded();
  return sim;
}

// Cells in before are written in order through SetRam, and cells in after are read straight from
// Ram. Every one of the steps must return 0, and pc and cycles are the totals after the last step.
struct InstructionCase {
  const char* name;
  std::vector<std::string> program;
  std::vector<std::pair<std::uint32_t, unsigned>> before;  // written with SetRam (W at WAddress)
  int steps;
  std::vector<std::pair<std::uint32_t, unsigned>> after;  // RAM image cells
  std::uint32_t pc;
  std::uint64_t cycles;
};

// Small programs with known results: data, flags (STATUS is cell 3: C bit 0, DC bit 1, Z bit 2),
// program counter and cycles.
const InstructionCase kInstructionCases[] = {
    {"ADDWF to file", {"addwf 0x20,F"}, {{W, 0x35}, {0x20, 0x35}}, 1, {{0x20, 0x6A}, {3, 0x00}}, 1, 1},
    {"ADDWF carry, digit carry, zero", {"addwf 0x20,W"}, {{W, 0xF8}, {0x20, 0x08}}, 1, {{W, 0x00}, {0x20, 0x08}, {3, 0x07}}, 1, 1},
    {"ADDLW digit carry", {"addlw 0x01"}, {{W, 0x0F}}, 1, {{W, 0x10}, {3, 0x02}}, 1, 1},
    {"ADDLW carry", {"addlw 0x90"}, {{W, 0x80}}, 1, {{W, 0x10}, {3, 0x01}}, 1, 1},
    {"SUBWF no borrow", {"subwf 0x20,W"}, {{W, 3}, {0x20, 5}}, 1, {{W, 2}, {3, 0x03}}, 1, 1},
    {"SUBWF borrow", {"subwf 0x20,F"}, {{W, 5}, {0x20, 3}}, 1, {{0x20, 0xFE}, {3, 0x00}}, 1, 1},
    {"SUBWF equal", {"subwf 0x20,F"}, {{W, 0x47}, {0x20, 0x47}}, 1, {{0x20, 0}, {3, 0x07}}, 1, 1},
    {"SUBLW digit borrow", {"sublw 0x10"}, {{W, 0x01}}, 1, {{W, 0x0F}, {3, 0x01}}, 1, 1},
    {"SUBLW borrow", {"sublw 0x01"}, {{W, 0x02}}, 1, {{W, 0xFF}, {3, 0x00}}, 1, 1},
    {"ANDWF zero", {"andwf 0x20,W"}, {{W, 0xF0}, {0x20, 0x0F}}, 1, {{W, 0}, {3, 0x04}}, 1, 1},
    {"IORWF", {"iorwf 0x20,F"}, {{W, 0xF0}, {0x20, 0x0F}, {3, 0x04}}, 1, {{0x20, 0xFF}, {3, 0x00}}, 1, 1},
    {"XORWF zero", {"xorwf 0x20,F"}, {{W, 0x5A}, {0x20, 0x5A}}, 1, {{0x20, 0}, {3, 0x04}}, 1, 1},
    {"ANDLW IORLW XORLW", {"movlw 0xF3", "andlw 0x3C", "iorlw 0x01", "xorlw 0x31"}, {}, 4, {{W, 0x00}, {3, 0x04}}, 4, 4},
    {"CLRF", {"clrf 0x20"}, {{0x20, 0x99}}, 1, {{0x20, 0}, {3, 0x04}}, 1, 1},
    {"CLRW", {"clrw"}, {{W, 0x99}}, 1, {{W, 0}, {3, 0x04}}, 1, 1},
    {"COMF zero", {"comf 0x20,F"}, {{0x20, 0xFF}}, 1, {{0x20, 0}, {3, 0x04}}, 1, 1},
    {"DECF zero", {"decf 0x20,F"}, {{0x20, 1}}, 1, {{0x20, 0}, {3, 0x04}}, 1, 1},
    {"DECF wraps", {"decf 0x20,W"}, {{0x20, 0}, {3, 0x04}}, 1, {{W, 0xFF}, {0x20, 0}, {3, 0x00}}, 1, 1},
    {"INCF wraps to zero", {"incf 0x20,F"}, {{0x20, 0xFF}}, 1, {{0x20, 0}, {3, 0x04}}, 1, 1},
    {"MOVF zero to W", {"movf 0x20,W"}, {{W, 9}, {0x20, 0}}, 1, {{W, 0}, {3, 0x04}}, 1, 1},
    {"MOVF keeps the file", {"movf 0x20,F"}, {{0x20, 7}, {3, 0x04}}, 1, {{0x20, 7}, {3, 0x00}}, 1, 1},
    {"MOVWF leaves flags", {"movwf 0x20"}, {{W, 0}}, 1, {{0x20, 0}, {3, 0x00}}, 1, 1},
    {"RLF through carry", {"rlf 0x20,F"}, {{0x20, 0x80}, {3, 0x01}}, 1, {{0x20, 0x01}, {3, 0x01}}, 1, 1},
    {"RRF through carry keeps Z", {"rrf 0x20,F"}, {{0x20, 0x01}, {3, 0x04}}, 1, {{0x20, 0x00}, {3, 0x05}}, 1, 1},
    {"SWAPF", {"swapf 0x20,W"}, {{0x20, 0xA5}}, 1, {{W, 0x5A}, {0x20, 0xA5}}, 1, 1},
    {"BSF BCF", {"bsf 0x20,7", "bcf 0x20,0"}, {{0x20, 0x01}}, 2, {{0x20, 0x80}}, 2, 2},
    {"BTFSC skips on clear", {"btfsc 0x20,3", "nop", "nop"}, {{0x20, 0xF7}}, 1, {}, 2, 2},
    {"BTFSC no skip", {"btfsc 0x20,3", "nop", "nop"}, {{0x20, 0x08}}, 1, {}, 1, 1},
    {"BTFSS skips on set", {"btfss 0x20,3", "nop", "nop"}, {{0x20, 0x08}}, 1, {}, 2, 2},
    {"DECFSZ skips at zero", {"decfsz 0x20,F", "nop", "nop"}, {{0x20, 1}}, 1, {{0x20, 0}}, 2, 2},
    {"DECFSZ no skip", {"decfsz 0x20,W", "nop", "nop"}, {{0x20, 0}}, 1, {{0x20, 0}, {W, 0xFF}}, 1, 1},
    {"INCFSZ skips at zero", {"incfsz 0x20,F", "nop", "nop"}, {{0x20, 0xFF}}, 1, {{0x20, 0}}, 2, 2},
    {"GOTO", {"goto 3", "nop", "nop", "nop"}, {}, 1, {}, 3, 2},
    {"GOTO uses PCLATH page bits", {"goto 3"}, {{0x0A, 0x08}}, 1, {}, 0x803, 2},
    {"CALL and RETURN", {"call 3", "nop", "nop", "return"}, {}, 2, {}, 1, 4},
    {"RETLW", {"call 2", "nop", "retlw 0x42"}, {}, 2, {{W, 0x42}}, 1, 4},
    {"SLEEP stays", {"sleep", "nop"}, {}, 3, {}, 0, 0},
    {"NOP CLRWDT", {"nop", "clrwdt"}, {}, 2, {}, 2, 2},
    {"RP0 selects bank 1", {"bsf 3,5", "movwf 0x05"}, {{W, 0x77}}, 2, {{0x85, 0x77}, {0x05, 0}}, 2, 2},
    {"RP1 selects bank 2", {"bsf 3,6", "movwf 0x25"}, {{W, 0x77}}, 2, {{0x125, 0x77}}, 2, 2},
    {"STATUS through the bank 1 mirror", {"bsf 3,5", "movwf 0x03"}, {{W, 0x21}}, 2, {{3, 0x21}, {0x83, 0}}, 2, 2},
    {"common RAM mirrored from bank 3", {"bsf 3,5", "bsf 3,6", "movwf 0x71"}, {{W, 0x66}}, 3, {{0x71, 0x66}, {0x1F1, 0}}, 3, 3},
    {"INDF writes through FSR", {"movwf 0x00"}, {{4, 0x30}, {W, 0x12}}, 1, {{0x30, 0x12}}, 1, 1},
    {"INDF with IRP", {"movwf 0x00"}, {{3, 0x80}, {4, 0x30}, {W, 0x12}}, 1, {{0x130, 0x12}, {0x30, 0}}, 1, 1},
    {"INDF reads through FSR", {"movf 0x00,W"}, {{4, 0xA0}, {0xA0, 0x55}}, 1, {{W, 0x55}}, 1, 1},
    {"INDF with FSR 0 reads 0", {"movf 0x00,W"}, {{W, 0x99}}, 1, {{W, 0}, {3, 0x04}}, 1, 1},
    {"INDF with FSR 0 writes nothing", {"movwf 0x00"}, {{W, 0x99}}, 1, {{0, 0}}, 1, 1},
    {"INDF pointing at INDF reads 0", {"movf 0x00,W"}, {{4, 0x80}, {W, 0x99}}, 1, {{W, 0}}, 1, 1},
    {"INDF with IRP and FSR 0 reads 0", {"movf 0x00,W"}, {{3, 0x80}, {W, 0x99}}, 1, {{W, 0}}, 1, 1},
    {"INDF to a STATUS mirror writes STATUS", {"movwf 0x00"}, {{4, 0x83}, {W, 0x01}}, 1, {{3, 0x01}, {0x83, 0}}, 1, 1},
    {"INDF to common RAM mirror", {"movwf 0x00"}, {{4, 0xF2}, {W, 0x44}}, 1, {{0x72, 0x44}, {0xF2, 0}}, 1, 1},
    {"ADDWF to STATUS keeps the result's other bits", {"addwf 0x03,F"}, {{W, 0x60}, {3, 0x04}}, 1, {{3, 0x60}}, 1, 1},
    {"ADDWF to STATUS, flags overwrite bits 0..2", {"addwf 0x03,F"}, {{W, 0xFE}, {3, 0x03}}, 1, {{3, 0x03}}, 1, 1},
    {"CLRF STATUS sets Z", {"clrf 0x03"}, {{3, 0x03}}, 1, {{3, 0x04}}, 1, 1},
    {"MOVWF PCL jumps through PCLATH", {"movwf 0x02"}, {{W, 0x34}, {0x0A, 0x01}}, 1, {}, 0x134, 2},
    // While an instruction runs, PCL already holds the address of the next one (table reads).
    {"ADDWF PCL computed jump", {"nop", "addwf 0x02,F", "retlw 0", "retlw 1", "retlw 2"}, {{W, 2}}, 2, {}, 4, 3},
    {"read PCL during execution", {"nop", "movf 0x02,W"}, {}, 2, {{W, 2}}, 2, 2},
    {"read PCL mirror 0x82", {"bsf 3,5", "nop", "movf 0x02,W"}, {}, 3, {{W, 3}}, 3, 3},
};

// Each case gets a fresh simulator. Padding the records to 0x900 words lets jumps that PCLATH
// sends to page 1, such as 0x803 and 0x134, land on real NOP records.
TEST(Pic16Simulator, InstructionPrograms) {
  for (const InstructionCase& c : kInstructionCases) {
    SCOPED_TRACE(c.name);
    auto sim = Load(Assemble(c.program, 0x900));
    for (auto [a, v] : c.before) sim->SetRam(a, v);
    for (int i = 0; i < c.steps; ++i) EXPECT_EQ(sim->ExecuteInstruction(), 0) << "step " << i;
    // Ram is read directly rather than through GetRam, which reports the program counter for PCL.
    for (auto [a, v] : c.after) EXPECT_EQ(sim->Ram[a], v) << std::hex << "cell 0x" << a;
    EXPECT_EQ(sim->PC, c.pc);
    EXPECT_EQ(sim->Cycles, c.cycles);
  }
}

// MOVWF to STATUS with W = 0x07 must update the Status flag fields within the same step. RLF then
// rotates the stored carry (1) into bit 0 of a zero byte, giving 1. It moves bit 7 (0) out into C
// and leaves DC and Z as written, so STATUS goes from 0x07 to 0x06.
TEST(Pic16Simulator, StatusWriteAndFlagsStayInStep) {
  auto sim = Load(Assemble({"movwf 0x03", "rlf 0x20,F"}));
  sim->SetRam(W, 0x07);
  ASSERT_EQ(sim->ExecuteInstruction(), 0);
  EXPECT_EQ(sim->Status.C, 1);
  EXPECT_EQ(sim->Status.DC, 1);
  EXPECT_EQ(sim->Status.Z, 1);
  ASSERT_EQ(sim->ExecuteInstruction(), 0);  // the carry written as data rotates in
  EXPECT_EQ(sim->Ram[0x20], 1);
  EXPECT_EQ(sim->Ram[3], 0x06);
}

// Each fault must return 1 without moving PC, charging cycles or pushing onto the call stack.
// RETLW is the exception among the side effects: W already holds its literal when the empty stack
// stops it.
TEST(Pic16Simulator, ProgramCounterFaultsStopWithoutMoving) {
  struct Case {
    const char* name;
    std::vector<std::string> program;
    std::uint32_t wAfter;
  };
  const Case cases[] = {
      {"RETURN with an empty stack", {"return"}, 0},
      {"RETFIE with an empty stack", {"retfie"}, 0},
      {"RETLW with an empty stack sets W first", {"retlw 9"}, 9},
      {"data word", {"data 0x3FFF"}, 0},
      {"unreadable code word", {"badword"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sim = Load(Assemble(c.program, 4));
    // The second call shows that the fault repeats at the same place instead of stepping past it.
    EXPECT_EQ(sim->ExecuteInstruction(), 1);
    EXPECT_EQ(sim->ExecuteInstruction(), 1);
    EXPECT_EQ(sim->PC, 0u);
    EXPECT_EQ(sim->Cycles, 0u);
    EXPECT_EQ(sim->W(), c.wAfter);
    EXPECT_TRUE(sim->CallStack.empty());
  }
  // With the default padding of 16 records, address 0x100 has no record, so the jump itself
  // faults.
  auto sim = Load(Assemble({"goto 0x100"}));  // beyond the program
  EXPECT_EQ(sim->ExecuteInstruction(), 1);
  EXPECT_EQ(sim->ExecuteInstruction(), 1);
}

// FSR is a byte on the chip, but a watch window may write more into it.
TEST(Pic16Simulator, IndirectAddressOutsideTheDataSpaceReachesNothing) {
  // With IRP set, these FSR values point past the data space. The indirect read gives 0 and the
  // indirect write lands nowhere, both from outside (GetRam/SetRam) and from running code.
  for (unsigned fsr : {0x7F00u, 0xFFFFu}) {
    SCOPED_TRACE(fsr);
    auto sim = Load(Assemble({"movf 0x00,W", "movwf 0x00", "incf 0x00,F"}));
    sim->SetRam(3, 0x80);  // IRP
    sim->SetRam(4, fsr);
    sim->SetRam(W, 0x55);
    EXPECT_EQ(sim->GetRam(0), 0);
    sim->SetRam(0, 0x12);
    EXPECT_EQ(sim->ExecuteInstruction(), 0);
    EXPECT_EQ(sim->W(), 0);
    // This drives the same three instructions through RunPause, which keeps returning 1 until the
    // cycle limit stops it at PC 3.
    sim->Running = true;
    sim->CycleLimit = 3;  // the run's own path, to the third instruction
    sim->ResumeLine = -1;
    while (sim->RunPause() == 1) {
    }
    EXPECT_EQ(sim->PC, 3u);
    // INCF reads 0 through INDF and computes 1, so Z is cleared. STATUS keeps only IRP, 0x80, and
    // the result is written nowhere.
    EXPECT_EQ(sim->Ram[3], 0x80);  // INCF of the 0 read clears Z
    // Every cell from 5 up except W must still be 0, which proves that no indirect write leaked
    // into any bank.
    for (std::uint32_t a = 5; a < TAbstractDebuger::kRamCells; ++a)
      if (a != W) {
        EXPECT_EQ(sim->Ram[a], 0) << std::hex << "cell 0x" << a;
      }
  }
}

// The program is nop, decfsz 0x20, goto 1, nop. The second ExecuteInstruction runs the whole loop
// at once. Each pass that does not reach zero costs 1 + 2 cycles, and the final skip costs 2.
// Starting at 5 gives 4*3 + 2 = 14. Starting at 0 wraps to 255 first and takes 256 decrements:
// 255*3 + 2 = 767.
TEST(Pic16Simulator, DelayLoopRunsInOneStepWithExactCycles) {
  struct Case {
    unsigned start;
    std::uint64_t cycles;
  };
  for (Case c : {Case{0, 767}, Case{1, 2}, Case{2, 5}, Case{5, 14}, Case{255, 764}}) {
    SCOPED_TRACE(c.start);
    auto sim = Load(Assemble({"nop", "decfsz 0x20,F", "goto 1", "nop"}));
    sim->SetRam(0x20, c.start);
    ASSERT_EQ(sim->ExecuteInstruction(), 0);
    ASSERT_EQ(sim->ExecuteInstruction(), 0);
    EXPECT_EQ(sim->PC, 3u);
    EXPECT_EQ(sim->Ram[0x20], 0);
    // The 1 is the leading NOP. The test also expects LastCycles to stay at 1 after the shortcut
    // step.
    EXPECT_EQ(sim->Cycles, 1 + c.cycles);
    EXPECT_EQ(sim->LastCycles, 1u);
  }
}

// The loop is only taken at once when the GOTO really lands on the DECFSZ; otherwise it runs
// instruction by instruction and comes to the same count.
TEST(Pic16Simulator, DelayLoopOnlyWhereTheGotoLeadsBack) {
  // The lambda ignores the step results and returns PC, the counter cell, W and Cycles after a
  // fixed number of steps.
  auto counted = [](const std::vector<std::string>& program, std::vector<std::pair<std::uint32_t, unsigned>> before,
                    int steps) {
    auto sim = Load(Assemble(program, 0x900));
    for (auto [a, v] : before) sim->SetRam(a, v);
    for (int i = 0; i < steps; ++i) sim->ExecuteInstruction();
    return std::make_tuple(sim->PC, sim->Ram[0x20], sim->W(), sim->Cycles);
  };
  // PCLATH points at another page: the GOTO leaves the loop.
  EXPECT_EQ(counted({"decfsz 0x20,F", "goto 0"}, {{0x20, 3}, {0x0A, 0x08}}, 2),
            std::make_tuple(0x800u, std::uint16_t(2), std::uint8_t(0), std::uint64_t(3)));
  // Decrementing into W never ends the loop (W = f - 1 forever).
  EXPECT_EQ(counted({"decfsz 0x20,W", "goto 0"}, {{0x20, 3}}, 10),
            std::make_tuple(0u, std::uint16_t(3), std::uint8_t(2), std::uint64_t(15)));
  // Stepped by hand, the loop costs what the shortcut charges.
  std::vector<std::string> program(10, "nop");
  // The loop sits at addresses 10..12, so GOTO 10 leads back to the DECFSZ.
  program.insert(program.end(), {"decfsz 0x20,F", "goto 10", "nop"});
  auto sim = Load(Assemble(program));
  // 280a is the encoding of goto 10 in lowercase, not the uppercase text the helper writes.
  // ProgramLoaded is run again so the simulator takes up the changed record.
  sim->Records[11].CodeWord = "280a";  // not the text the linker writes: no shortcut
  sim->ProgramLoaded();
  // Starting at 10 skips the NOPs. Starting from 4, three passes cost 3 cycles each and the final
  // skip costs 2, giving 11.
  sim->PC = 10;
  sim->SetRam(0x20, 4);
  for (int i = 0; i < 100 && sim->PC != 12; ++i) ASSERT_EQ(sim->ExecuteInstruction(), 0);
  EXPECT_EQ(sim->PC, 12u);
  EXPECT_EQ(sim->Cycles, 3u * 3 + 2);
}

// Padding to 0x20 records puts the return address 0x11 inside the program.
TEST(Pic16Simulator, JumpToInterruptReturnsAfterTheCurrentInstruction) {
  auto sim = Load(Assemble({"nop", "nop", "nop", "nop", "retfie"}, 0x20));
  sim->PC = 0x10;
  // The interrupt pushes PC + 1, charges 2 cycles and raises CallDepth. RETFIE at 4 then pops back
  // to 0x11 and lowers the depth to 0.
  sim->JumpToInterrupt(4);
  EXPECT_EQ(sim->PC, 4u);
  ASSERT_EQ(sim->CallStack.size(), 1u);
  EXPECT_EQ(sim->CallStack.back(), 0x11u);
  EXPECT_EQ(sim->CallDepth, 1);
  EXPECT_EQ(sim->Cycles, 2u);
  ASSERT_EQ(sim->ExecuteInstruction(), 0);
  EXPECT_EQ(sim->PC, 0x11u);
  EXPECT_EQ(sim->CallDepth, 0);
}

// Instruction i calls address i + 1, so ten calls end at the RETURN at 10. That RETURN pops back
// to 10, the address after the call at 9.
TEST(Pic16Simulator, CallsNestWithoutLimit) {
  // Ten nested calls: deeper than the chip's stack of eight, as the simulator allows.
  std::vector<std::string> program;
  for (int i = 0; i < 10; ++i) program.push_back("call " + std::to_string(i + 1));
  program.push_back("return");
  auto sim = Load(Assemble(program));
  for (int i = 0; i < 10; ++i) sim->ExecuteInstruction();
  EXPECT_EQ(sim->CallStack.size(), 10u);
  EXPECT_EQ(sim->CallDepth, 10);
  sim->ExecuteInstruction();
  EXPECT_EQ(sim->PC, 10u);
}

// Cell 0x20 is set straight in Ram, and ClearChanged runs after the SetRam of W. MOVWF 0x20 then
// writes the value the cell already holds and leaves no mark, while 0x21 goes from 0 to 5 and is
// marked.
TEST(Pic16Simulator, ChangedMarksOnlyForNewValues) {
  auto sim = Load(Assemble({"movwf 0x20", "movwf 0x21"}));
  sim->Ram[0x20] = 5;
  sim->SetRam(W, 5);
  sim->ClearChanged();
  sim->ExecuteInstruction();
  sim->ExecuteInstruction();
  EXPECT_EQ(sim->Changed[0x20], 0);
  EXPECT_EQ(sim->Changed[0x21], 1);
}

// The second record gets the symbolic operand x, so the trace must show the record's operand text
// rather than a number taken from the code word.
TEST(Pic16Simulator, PositionAndTraceFollowTheRecords) {
  std::vector<TCodeRecord> records = test::AssembleSource({{"movlw 5", 10, 1}, {"addwf 0x20,F", 11, 0}});
  records[1].Operands = {"x", "F", ""};
  auto sim = Load(records);
  std::vector<std::string> trace;
  sim->OnTrace = [&](const std::string& text) { trace.push_back(text); };
  ASSERT_EQ(sim->Start(), 0);
  EXPECT_EQ(sim->CurrentFile, "crt.c");
  EXPECT_EQ(sim->CurrentLine, 11);
  EXPECT_EQ(sim->Cycles, 0u);
  sim->ExecuteInstruction();
  EXPECT_EQ(trace, (std::vector<std::string>{"\t\tMOVLW\t5", "\t\tADDWF\tx, F"}));
}

// Outside reads of PCL, at 0x02 or its bank-1 mirror 0x82, report the program counter. Padding to
// 0x40 keeps 0x31 inside the program.
TEST(Pic16Simulator, OutsideReadsOfPclGiveTheProgramCounter) {
  auto sim = Load(Assemble({"nop"}, 0x40));
  sim->PC = 0x31;
  EXPECT_EQ(sim->GetRam(0x82), 0x31);
  EXPECT_EQ(sim->GetRam(0x02), 0x31);
}

// After STATUS is given as 0x83, writing 0x20 (RP0) to cell 3 still selects bank 1, so MOVWF 0x20
// lands in 0xA0.
TEST(Pic16Simulator, StatusAddressChoosesTheBankRegister) {
  auto sim = Load(Assemble({"movwf 0x20"}));
  sim->SetStatusAddress(0x83);  // leads to STATUS like 3
  sim->SetRam(3, 0x20);
  sim->SetRam(W, 1);
  sim->ExecuteInstruction();
  EXPECT_EQ(sim->Ram[0xA0], 1);
}

}  // namespace
}  // namespace dedavi
