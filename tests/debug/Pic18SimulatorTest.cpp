/*
 * Checks the PIC18 simulator against small assembled programs. A table of cases is assembled into
 * code records and loaded through Load, and RAM is preset with SetRam. Each case is stepped with
 * ExecuteInstruction and then checked for RAM cells, PC in bytes, cycle count, and agreement
 * between the Status flag object and the STATUS byte. A second table checks that faults stop with
 * a reason and leave PC in place. Further tests cover interrupt entry and return, debugger RAM
 * access through the pointer registers, Start, stepping over a call, and runs in chunks that must
 * stop on the same instruction as single steps.
 */
#include "debug/Pic18Simulator.h"

#include <gtest/gtest.h>

#include <memory>

#include "Pic18TestProgram.h"
#include "compiler/Pic18InstructionSet.h"

namespace dedavi {
namespace {

using test::AssemblePic18;
using S = TPic18Simulator;

// W, STATUS and BSR come from the simulator's own constants, so the tables follow wherever the
// simulator places them.
constexpr std::uint32_t W = S::WAddress, STATUS = S::StatusAddress, BSR = S::BsrAddress;
// These are the low and high bytes of the three file select pointers, and a carry or borrow in the
// low byte moves the high byte. For example, a POSTINC with FSR0L 0xFF and FSR0H 0 leaves 0x00 and
// 0x01.
constexpr std::uint32_t FSR0L = 0xFE9, FSR0H = 0xFEA, FSR1L = 0xFE1, FSR1H = 0xFE2, FSR2L = 0xFD9, FSR2H = 0xFDA;
// STATUS bits
constexpr unsigned C = 1, DC = 2, Z = 4, OV = 8, N = 16;

// Builds a simulator whose memory layout is given only the access bank split. With split 0x80,
// access address 0x5F is plain RAM; with split 0x60, access address 0x60 lands at 0xF60. Records
// and FileNames are assigned before ProgramLoaded is called, so whatever it prepares sees them.
std::unique_ptr<S> Load(const std::vector<TCodeRecord>& records, std::uint32_t split = 0x80) {
  auto sim = std::make_unique<S>(TPic18MemoryLayout{split});
  sim->Records = records;
  sim->FileNames = {"crt.c", "main.c"};
  sim->ProgramLoaded();
  return sim;
}

// One table row. For example, the first ADDWF case adds W 0x7F to 0x01, giving 0x80. Two positives
// yielding a negative set OV, bit 7 sets N, and F + 1 in the low digit sets DC, so STATUS is
// expected to be OV | N | DC.
struct InstructionCase {
  const char* name;
  std::vector<std::string> program;
  std::vector<std::pair<std::uint32_t, unsigned>> before;  // written with SetRam
  // This is the number of ExecuteInstruction calls, and each one must return 0.
  int steps;
  std::vector<std::pair<std::uint32_t, unsigned>> after;  // RAM image cells
  // Expected PC as a byte address, two per one-word instruction.
  std::uint32_t pc;
  // Cycle totals include whole loops run inside one step. For decfsz from 0, 255 decrements stay
  // nonzero at 1 + 2 cycles each (765), and the last one skips the one-word bra for 2 more, making
  // 767 with PC at 4. From 5 the total is 4 * 3 + 2 = 14.
  std::uint64_t cycles;
};

// Small programs with known results (from the instruction descriptions): data, the five flags,
// the program counter (bytes) and cycles.
const InstructionCase kInstructionCases[] = {
    {"ADDWF signed overflow and digit carry", {"addwf 0x20,1,0"}, {{W, 0x7F}, {0x20, 0x01}}, 1,
     {{0x20, 0x80}, {STATUS, OV | N | DC}}, 2, 1},
    {"ADDWF carry and zero", {"addwf 0x20,0,0"}, {{W, 0xFF}, {0x20, 0x01}}, 1, {{W, 0}, {STATUS, C | DC | Z}}, 2, 1},
    {"ADDWFC adds the carry", {"addwfc 0x20,1,0"}, {{W, 0x10}, {0x20, 0x20}, {STATUS, C}}, 1, {{0x20, 0x31}, {STATUS, 0}}, 2, 1},
    {"SUBWF borrow", {"subwf 0x20,1,0"}, {{W, 7}, {0x20, 5}}, 1, {{0x20, 0xFE}, {STATUS, N}}, 2, 1},
    {"SUBWF no borrow, signed overflow", {"subwf 0x20,1,0"}, {{W, 0x01}, {0x20, 0x80}}, 1, {{0x20, 0x7F}, {STATUS, C | OV}}, 2, 1},
    {"SUBWFB takes the borrow", {"subwfb 0x20,1,0"}, {{W, 0x01}, {0x20, 0x05}}, 1, {{0x20, 0x03}, {STATUS, C | DC}}, 2, 1},
    {"SUBFWB is W minus f", {"subfwb 0x20,0,0"}, {{W, 0x05}, {0x20, 0x01}, {STATUS, C}}, 1, {{W, 0x04}, {STATUS, C | DC}}, 2, 1},
    {"SUBLW", {"sublw 0x10"}, {{W, 0x01}}, 1, {{W, 0x0F}, {STATUS, C}}, 2, 1},
    {"NEGF", {"negf 0x20,0"}, {{0x20, 0x01}}, 1, {{0x20, 0xFF}, {STATUS, N}}, 2, 1},
    {"NEGF of 0x80 overflows", {"negf 0x20,0"}, {{0x20, 0x80}}, 1, {{0x20, 0x80}, {STATUS, N | OV | DC}}, 2, 1},
    {"DECF to zero", {"decf 0x20,1,0"}, {{0x20, 1}}, 1, {{0x20, 0}, {STATUS, C | DC | Z}}, 2, 1},
    {"INCF wraps", {"incf 0x20,1,0"}, {{0x20, 0xFF}}, 1, {{0x20, 0}, {STATUS, C | DC | Z}}, 2, 1},
    {"logic sets Z and N only", {"iorwf 0x20,1,0"}, {{W, 0x80}, {0x20, 0x01}, {STATUS, C | OV}}, 1,
     {{0x20, 0x81}, {STATUS, C | OV | N}}, 2, 1},
    {"COMF MOVF", {"comf 0x20,1,0", "movf 0x20,0,0"}, {{0x20, 0xFF}}, 2, {{W, 0}, {STATUS, Z}}, 4, 2},
    {"RLCF through carry", {"rlcf 0x20,1,0"}, {{0x20, 0x80}, {STATUS, C}}, 1, {{0x20, 0x01}, {STATUS, C}}, 2, 1},
    {"RRCF through carry", {"rrcf 0x20,1,0"}, {{0x20, 0x01}}, 1, {{0x20, 0x00}, {STATUS, C | Z}}, 2, 1},
    {"RLNCF RRNCF rotate without carry", {"rlncf 0x20,1,0", "rrncf 0x21,1,0"}, {{0x20, 0x81}, {0x21, 0x01}}, 2,
     {{0x20, 0x03}, {0x21, 0x80}, {STATUS, N}}, 4, 2},
    {"SETF CLRF SWAPF BTG", {"setf 0x20,0", "clrf 0x21,0", "swapf 0x22,1,0", "btg 0x23,7,0"}, {{0x22, 0x12}}, 4,
     {{0x20, 0xFF}, {0x21, 0}, {0x22, 0x21}, {0x23, 0x80}, {STATUS, Z}}, 8, 4},
    {"MULWF and MULLW", {"mulwf 0x20,0", "movff 0xFF3,0x30", "movff 0xFF4,0x31", "mullw 0x02"}, {{W, 0xF0}, {0x20, 0xF0}}, 4,
     {{0x30, 0x00}, {0x31, 0xE1}, {S::ProdLAddress, 0xE0}, {S::ProdHAddress, 0x01}}, 12, 6},
    {"DAW after a BCD addition", {"movlw 0x38", "addlw 0x29", "daw"}, {}, 3, {{W, 0x67}}, 6, 3},
    {"DAW carries out of the high digit", {"movlw 0x99", "addlw 0x99", "daw"}, {}, 3, {{W, 0x98}}, 6, 3},
    {"access bank below the split is RAM", {"movwf 0x5F,0"}, {{W, 0x11}}, 1, {{0x5F, 0x11}}, 2, 1},
    {"access bank from the split is 0xF00 up", {"movwf 0x60,0"}, {{W, 0x11}}, 1, {{0xF60, 0x11}, {0x60, 0}}, 2, 1},
    {"a = 1 uses BSR", {"movlb 2", "movwf 0x80,1"}, {{W, 0x22}}, 2, {{0x280, 0x22}, {BSR, 2}}, 4, 2},
    {"MOVFF from file to file", {"movff 0x123,0x456"}, {{0x123, 0x5A}}, 1, {{0x456, 0x5A}}, 4, 2},
    {"LFSR loads the channel it names", {"lfsr 2,0x3AB", "lfsr 1,0x0CD"}, {}, 2,
     {{FSR2H, 0x03}, {FSR2L, 0xAB}, {FSR1H, 0x00}, {FSR1L, 0xCD}, {FSR0L, 0}}, 8, 4},
    {"POSTINC reads, then FSR counts up", {"movf 0xEE,0,0"}, {{FSR0L, 0xFF}, {FSR0H, 0}, {0x0FF, 0x42}}, 1,
     {{W, 0x42}, {FSR0L, 0x00}, {FSR0H, 0x01}}, 2, 1},
    {"POSTDEC borrows through FSRH", {"movwf 0xE5,0"}, {{W, 7}, {FSR1L, 0x00}, {FSR1H, 0x02}}, 1,
     {{0x200, 7}, {FSR1L, 0xFF}, {FSR1H, 0x01}}, 2, 1},
    {"PREINC counts once for a read and a write", {"incf 0xE4,1,0"}, {{FSR1L, 0x20}, {0x21, 0x05}}, 1,
     {{FSR1L, 0x21}, {0x21, 0x06}, {0x20, 0}}, 2, 1},
    {"PLUSW adds W as a signed offset", {"movwf 0xDB,0"}, {{W, 0xFE}, {FSR2L, 0x30}}, 1, {{0x2E, 0xFE}, {FSR2L, 0x30}}, 2, 1},
    {"INDF of an alias reads 0", {"movf 0xEF,0,0"}, {{W, 9}, {FSR0L, 0xEF}, {FSR0H, 0x0F}}, 1, {{W, 0}, {STATUS, Z}}, 2, 1},
    {"BTFSS set bit skips a two-word GOTO", {"btfss 0x20,0,0", "goto 0x40", "nop"}, {{0x20, 1}}, 1, {}, 6, 3},
    {"BTFSC clear bit skips one word", {"btfsc 0x20,0,0", "nop", "nop"}, {}, 1, {}, 4, 2},
    {"CPFSGT skips a two-word MOVFF", {"cpfsgt 0x20,0", "movff 0x20,0x21", "nop"}, {{0x20, 5}, {W, 4}}, 1, {}, 6, 3},
    {"CPFSEQ not equal does not skip", {"cpfseq 0x20,0"}, {{0x20, 5}, {W, 4}}, 1, {}, 2, 1},
    {"CPFSLT TSTFSZ", {"cpfslt 0x20,0", "nop", "tstfsz 0x21,0", "nop"}, {{0x20, 3}, {W, 4}}, 2, {}, 8, 4},
    {"DCFSNZ INFSNZ", {"dcfsnz 0x20,1,0", "nop", "infsnz 0x21,1,0", "nop"}, {{0x20, 2}, {0x21, 0xFF}}, 2,
     {{0x20, 1}, {0x21, 0}}, 6, 3},
    {"INCFSZ to zero skips", {"incfsz 0x20,1,0", "nop", "nop"}, {{0x20, 0xFF}}, 1, {{0x20, 0}}, 4, 2},
    {"BRA -1 branches to itself", {"nop", "bra -1"}, {}, 2, {}, 2, 3},
    {"BC taken, BNZ not", {"bc 4", "nop", "nop", "nop", "nop", "bnz 2"}, {{STATUS, C | Z}}, 2, {}, 12, 3},
    {"BN BNN BOV BNOV BZ", {"bn 1", "nop", "bnn 1", "bov 1", "bnov 1", "nop", "bz 1"}, {{STATUS, N}}, 5, {}, 14, 7},
    {"RCALL -2 pushes the next address", {"nop", "nop", "rcall -2"}, {}, 3,
     {{S::TosLAddress, 6}, {S::TosHAddress, 0}, {S::StkPtrAddress, 1}}, 2, 4},
    {"CALL and RETURN", {"call 0x10", "nop", "nop", "nop", "nop", "nop", "nop", "return 0"}, {}, 2,
     {{S::StkPtrAddress, 0}}, 4, 4},
    {"RETLW loads W", {"call 0x0A", "nop", "nop", "nop", "retlw 0x77"}, {}, 2, {{W, 0x77}}, 4, 4},
    {"a rewritten TOS is where RETURN goes", {"call 0x12", "nop", "nop", "nop", "nop", "nop", "nop", "nop", "movlw 0x0C",
                                              "movwf 0xFFD,0", "return 0"}, {}, 4, {}, 0x0C, 6},
    {"PUSH and POP", {"push", "pop"}, {}, 2, {{S::StkPtrAddress, 0}, {S::TosLAddress, 0}}, 4, 2},
    {"CALL ,1 and RETURN 1 restore W, STATUS and BSR",
     {"movlw 0x11", "call 0x10,1", "nop", "nop", "nop", "nop", "nop", "movlw 0x22", "movlb 5", "addlw 0xFF", "return 1"}, {}, 6,
     {{W, 0x11}, {BSR, 0}, {STATUS, 0}}, 6, 8},
    {"TBLRD*- borrows through H and U", {"tblrd*-"}, {{S::TblPtrUAddress, 1}}, 1,
     {{S::TblPtrUAddress, 0}, {S::TblPtrHAddress, 0xFF}, {S::TblPtrLAddress, 0xFF}}, 2, 2},
    {"TBLRD*+ reads low then high byte", {"tblrd*+", "movff 0xFF5,0x20", "tblrd*", "data 0xBEEF"}, {{S::TblPtrLAddress, 8}}, 3,
     {{0x20, 0xEF}, {S::TabLatAddress, 0xBE}, {S::TblPtrLAddress, 9}}, 8, 6},
    {"TBLRD+* reads the second word of a two-word instruction", {"tblrd+*", "goto 0x1234"}, {{S::TblPtrLAddress, 4}}, 1,
     {{S::TabLatAddress, 0xF0}, {S::TblPtrLAddress, 5}}, 2, 2},
    {"PCL reads ahead and latches PCLATH", {"nop", "movf 0xF9,0,0"}, {}, 2, {{W, 4}, {S::PclatHAddress, 0}}, 4, 2},
    {"a write to PCL jumps with PCLATH", {"movlw 0x01", "movwf 0xFA,0", "movlw 0x20", "movwf 0xF9,0"}, {}, 4, {}, 0x120, 5},
    {"PCLATH alone does not move PC", {"movlw 0x01", "movwf 0xFA,0"}, {}, 2, {}, 4, 2},
    {"STATUS as destination: the flags win", {"addwf 0xD8,1,0"}, {{W, 0x1F}, {STATUS, 0x01}}, 1, {{STATUS, DC}}, 2, 1},
    {"delay loop in one step", {"decfsz 0x20,1,0", "bra -2"}, {{0x20, 0}}, 1, {{0x20, 0}}, 4, 767},
    {"delay loop from 5", {"decfsz 0x20,1,0", "bra -2"}, {{0x20, 5}}, 1, {{0x20, 0}}, 4, 14},
    {"a data word runs as a NOP", {"data 0xF123"}, {}, 1, {}, 2, 1},
    {"RESET empties the stack", {"call 0x06", "nop", "reset"}, {}, 2, {{S::StkPtrAddress, 0}}, 0, 3},
};

// This is an empty fixture that only gives TEST_P a parameter type.
class Pic18Instructions : public ::testing::TestWithParam<InstructionCase> {};

TEST_P(Pic18Instructions, LeaveTheExpectedState) {
  const InstructionCase& c = GetParam();
  // Programs are padded to 0x100 records so targets such as goto 0x40 land on real records. Only
  // the split-at-0x60 case is given a different layout, chosen by its name.
  auto sim = Load(AssemblePic18(c.program, 0x100), c.name == std::string("access bank from the split is 0xF00 up") ? 0x60 : 0x80);
  for (auto [a, v] : c.before) sim->SetRam(a, v);
  // ASSERT ends the case at the first step that faults, and the message names the step and the
  // fault.
  for (int i = 0; i < c.steps; ++i) ASSERT_EQ(sim->ExecuteInstruction(), 0) << "step " << i << ": " << DebugFaultText(sim->LastFault);
  // Expected cells are read from the stored Ram image, not through GetRam, which for registers
  // such as PCL returns a computed value.
  for (auto [a, v] : c.after) EXPECT_EQ(sim->Ram[a], v) << std::hex << "at 0x" << a;
  EXPECT_EQ(sim->PC, c.pc);
  EXPECT_EQ(sim->Cycles, c.cycles);
  // The flag object follows STATUS.
  const unsigned s = sim->Ram[STATUS];
  // Packs the flag object with C at bit 0 up to N at bit 4, matching the constants above. For
  // example, C and Z set give 1 | 4 = 5, which must equal the STATUS byte.
  EXPECT_EQ(sim->Status.C | sim->Status.DC << 1 | sim->Status.Z << 2 | sim->Status.OV << 3 | sim->Status.N << 4, s);
}

// Each table row becomes its own test named from its description.
INSTANTIATE_TEST_SUITE_P(Table, Pic18Instructions, ::testing::ValuesIn(kInstructionCases),
                         [](const auto& info) {
                           std::string name;
                           // Non-alphanumerics become '_' so the name is a valid test name, for
                           // example "a = 1 uses BSR" becomes "a___1_uses_BSR". The cast keeps
                           // chars above 127 from reaching isalnum as negative values.
                           for (char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           return name;
                         });

struct FaultCase {
  const char* name;
  std::vector<std::string> program;
  std::vector<std::pair<std::uint32_t, unsigned>> before;
  // The reason the simulator must report in LastFault.
  TDebugFault fault;
  std::uint32_t pc;  // where it stops: the faulting instruction
};

// Bad input and states the simulator cannot continue from stop with a reason, in place.
const FaultCase kFaultCases[] = {
    {"an opcode index outside the table", {"nop", "opcode 99"}, {}, TDebugFault::BadWord, 2},
    {"a code word that is not hexadecimal", {"badword"}, {}, TDebugFault::BadWord, 0},
    {"RETURN with an empty stack", {"return 0"}, {}, TDebugFault::EmptyStack, 0},
    {"RETLW with an empty stack", {"retlw 5"}, {}, TDebugFault::EmptyStack, 0},
    {"POP with an empty stack", {"pop"}, {}, TDebugFault::EmptyStack, 0},
    {"a write through FSR beyond data memory", {"movwf 0xEF,0"}, {{FSR0H, 0x10}}, TDebugFault::WriteOutsideData, 0},
    {"a post-increment carried beyond data memory", {"movwf 0xEE,0", "movwf 0xEE,0"}, {{FSR0H, 0x0F}, {FSR0L, 0xFF}},
     TDebugFault::WriteOutsideData, 2},
    {"SLEEP", {"sleep"}, {}, TDebugFault::Asleep, 0},
    {"a jump beyond the program", {"goto 0x2000"}, {}, TDebugFault::OutsideProgram, 0},
};

// Programs are padded to only 4 records, so a goto to 0x2000 falls outside the program.
TEST(Pic18Faults, StopWithAReasonAndLeavePcOnTheInstruction) {
  for (const FaultCase& c : kFaultCases) {
    SCOPED_TRACE(c.name);
    auto sim = Load(AssemblePic18(c.program, 4));
    for (auto [a, v] : c.before) sim->SetRam(a, v);
    int result = 0;
    // Stepping stops at the first nonzero result, within 10 steps. This lets cases such as the
    // second post-increment write fault after earlier clean steps.
    for (int i = 0; i < 10 && result == 0; ++i) result = sim->ExecuteInstruction();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(sim->LastFault, c.fault) << DebugFaultText(sim->LastFault);
    // A stop with a fault stays there: running again faults again without moving.
    const std::uint32_t pc = c.fault == TDebugFault::OutsideProgram ? 0x2000 : c.pc;
    EXPECT_EQ(sim->PC, pc);
    // Clearing LastFault shows the stop comes from the simulator state, not the flag: the next
    // step must fault again without moving PC.
    sim->LastFault = TDebugFault::None;
    EXPECT_EQ(sim->ExecuteInstruction(), 1);
    EXPECT_EQ(sim->PC, pc);
  }
}

// The final return 0 meets an empty stack.
TEST(Pic18Faults, ARunStopsAtTheFaultAndReportsIt) {
  auto sim = Load(AssemblePic18({"movlw 1", "movlw 2", "return 0"}));
  sim->Start();
  sim->Running = true;
  // The running loop goes on through a fault; the front end pauses it between chunks.
  while (sim->RunPause() == 1 && sim->LastFault == TDebugFault::None) {
  }
  // Both movlw instructions ran before the fault, so W is 2, PC stays on the return at byte 4, and
  // CurrentLine is its source line, 3.
  EXPECT_EQ(sim->LastFault, TDebugFault::EmptyStack);
  EXPECT_EQ(sim->PC, 4u);
  EXPECT_EQ(sim->W(), 2);
  EXPECT_EQ(sim->CurrentLine, 3);
}

// Checks interrupt entry through each vector and the fast return that follows.
TEST(Pic18Interrupts, BothVectorsReturnToTheInstructionNotYetRun) {
  for (int vector : {8, 0x18}) {
    SCOPED_TRACE(vector);
    std::vector<std::string> program(0x20, "nop");
    program[0] = "movlw 0x33";
    program[1] = "movlb 3";
    program[2] = "movlw 0x44";
    // Records sit at byte address / 2, so the handler for vector 8 starts at record 4 and the one
    // for 0x18 at record 12.
    program[vector / 2] = "movlw 0x55";
    program[vector / 2 + 1] = "movlb 7";
    program[vector / 2 + 2] = "retfie 1";
    auto sim = Load(AssemblePic18(program, 0x20));
    sim->ExecuteInstruction();
    sim->ExecuteInstruction();
    // Two one-cycle instructions leave PC at 4 and Cycles at 2. The entry pushes 4 and brings
    // Cycles to 4, so the entry itself counts as two cycles.
    sim->JumpToInterrupt(vector);
    EXPECT_EQ(sim->PC, static_cast<std::uint32_t>(vector));
    EXPECT_EQ(sim->CallStack, std::vector<std::uint32_t>{4});
    EXPECT_EQ(sim->Cycles, 4u);
    // The handler runs movlw, movlb and retfie 1 in order.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(sim->ExecuteInstruction(), 0);
    // The return lands on movlw 0x44 at byte 4, which had not run before the interrupt.
    EXPECT_EQ(sim->PC, 4u);
    // RETFIE 1 brings back what the interrupted code had in W and BSR.
    EXPECT_EQ(sim->W(), 0x33);
    EXPECT_EQ(sim->Ram[BSR], 3);
    EXPECT_EQ(sim->CallDepth, 0);
  }
}

// Debugger access through the indirect registers reads and writes at FSR0's target without moving
// FSR0.
TEST(Pic18DataAccess, DebuggerReadsAndWritesLeaveThePointersAlone) {
  auto sim = Load(AssemblePic18({"nop"}));
  sim->SetRam(FSR0L, 0x40);
  sim->SetRam(0x40, 0x12);
  sim->SetRam(0x41, 0x34);
  EXPECT_EQ(sim->GetRam(0xFEE), 0x12);  // POSTINC0
  // PREINC0 reads one past the pointer, at 0x41, yet FSR0L stays 0x40.
  EXPECT_EQ(sim->GetRam(0xFEC), 0x34);  // PREINC0
  EXPECT_EQ(sim->GetRam(0xFEF), 0x12);  // INDF0
  sim->SetRam(0xFED, 0x99);             // POSTDEC0
  EXPECT_EQ(sim->Ram[0x40], 0x99);
  EXPECT_EQ(sim->Ram[FSR0L], 0x40);
  EXPECT_EQ(sim->GetRam(0xFF9), 0);  // PCL: low byte of PC
  sim->PC = 0x1234;
  EXPECT_EQ(sim->GetRam(0xFF9), 0x34);
  // An address far beyond data memory reads as 0.
  EXPECT_EQ(sim->GetRam(32767), 0);
  sim->SetRam(STATUS, 0xFF);
  // Writing 0xFF to STATUS keeps only the five flag bits (0x1F), and the flag object follows.
  EXPECT_EQ(sim->Ram[STATUS], 0x1F);
  EXPECT_EQ(sim->Status.N, 1);
  EXPECT_EQ(sim->Status.OV, 1);
}

// Start runs the goto at 0 and then drops its data effects.
TEST(Pic18Start, RunsTheResetJumpAndDiscardsItsDataEffects) {
  auto sim = Load(AssemblePic18({"goto 0x0A", "nop", "nop", "nop", "movlw 5"}));
  sim->SetRam(0x20, 9);
  EXPECT_EQ(sim->Start(), 0);
  EXPECT_EQ(sim->PC, 0x0Au);
  // Cycles are reset to 0 while LastCycles keeps the goto's 2 cycles. The 9 written to 0x20 before
  // Start is gone.
  EXPECT_EQ(sim->Cycles, 0u);
  EXPECT_EQ(sim->LastCycles, 2u);
  EXPECT_EQ(sim->Ram[0x20], 0);
  EXPECT_EQ(sim->CurrentLine, 5);
  ASSERT_NE(sim->NextRecord, nullptr);
  EXPECT_EQ(sim->NextRecord, sim->CurrentRecord + 1);
}

TEST(Pic18Stepping, StepOverRunsACallAndARunStopsAtABreakpoint) {
  // Start runs the jump at 0; main: call f (and its second word), movlw 1, bra $; f at 0x0E.
  auto sim = Load(AssemblePic18({"goto 0x04", "call 0x0E", "movlw 1", "bra -1", "nop", "movlw 7", "return 0"}));
  // Breakpoints can be added later and are still seen by the simulator, since it is given a view
  // of the list.
  TBreakpointList breakpoints;
  sim->SetBreakpointView(&breakpoints);
  sim->Start();
  ASSERT_EQ(sim->PC, 4u);
  sim->Running = true;
  // The call at byte 4 runs f at 0x0E, which sets W to 7 and returns to 8. The call stack is then
  // empty again.
  EXPECT_EQ(sim->StepOver(), 0);
  EXPECT_EQ(sim->PC, 8u);
  EXPECT_EQ(sim->W(), 7);
  EXPECT_TRUE(sim->CallStack.empty());
  // The run stops at PC 8, which is reached only after f returns.
  breakpoints.AddRow({"listing", "", -8});
  sim->PC = 4;
  sim->SetRam(S::WAddress, 0);
  sim->Running = true;
  while (sim->RunPause() == 1) {
  }
  EXPECT_EQ(sim->PC, 8u);
}

TEST(Pic18Running, ARunEndsAtTheCycleLimitWhereSingleStepsDo) {
  // A delay loop, a skip and a computed jump through PCL, in a loop; a run's chunks leave the
  // cycle test out while the limit is far and must still stop on the same instruction.
  const std::vector<std::string> program = {
      "nop",          "movlw 0x20",     "movwf 0x20,0", "decfsz 0x20,1,0", "bra -2",      "incf 0x21,1,0",
      "btfsc 0x21,0,0", "incf 0x22,1,0", "clrf 0xFA,0",  "movlw 2",         "movwf 0xF9,0"};
  // Each pair of limit and breakpoint setting compares a chunked run with single steps on fresh
  // simulators.
  for (const std::uint64_t limit : {1ull, 3ull, 97ull, 1600ull, 1700ull, 5000ull, 20011ull}) {
    for (const bool withBreakpoint : {false, true}) {
      SCOPED_TRACE(testing::Message() << "limit " << limit << (withBreakpoint ? ", breakpoint set" : ""));
      auto stepped = Load(AssemblePic18(program));
      stepped->Start();
      int steps = 0;
      // Single steps stop at the first instruction boundary where Cycles reaches the limit, and
      // the run must end at that same boundary.
      while (stepped->Cycles < limit) {
        ASSERT_EQ(stepped->ExecuteInstruction(), 0);
        ++steps;
      }
      auto run = Load(AssemblePic18(program));
      TBreakpointList breakpoints;
      if (withBreakpoint) breakpoints.AddRow({"main.c", "", 999});
      run->SetBreakpointView(&breakpoints);
      run->Start();
      run->Running = true;
      run->CycleLimit = limit;
      int ran = 0;
      while (run->RunPause() == 1) ran += S::kRunChunk + 1;
      EXPECT_EQ(run->LastFault, TDebugFault::None);
      EXPECT_EQ(run->Cycles, stepped->Cycles);
      EXPECT_EQ(run->LastCycles, stepped->LastCycles);
      EXPECT_EQ(run->PC, stepped->PC);
      // PcWritable is compared too, so the run must end in the same state as stepping.
      EXPECT_EQ(run->PcWritable, stepped->PcWritable);
      EXPECT_EQ(run->CurrentLine, stepped->CurrentLine);
      EXPECT_EQ(run->W(), stepped->W());
      for (std::uint32_t a : {0x20u, 0x21u, 0x22u}) EXPECT_EQ(run->Ram[a], stepped->Ram[a]) << a;
      EXPECT_LE(ran, steps);
    }
  }
}

}  // namespace
}  // namespace dedavi
