/*
 * Builds the PIC16 BCF/BSF sequences that move between RAM banks through the RP1 and RP0 bits of
 * STATUS and between ROM pages through bits 3 and 4 of PCLATH, and turns one step into an
 * instruction record. Bank switches derive the bits to touch from the XOR of the two bank numbers.
 * Page switches read a fixed 4 by 4 table of up to two steps per pair of pages.
 */
#include "link/LinkerSelectSequences.h"

#include <array>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"

namespace dedavi {

namespace {

bool ValidBank(int32_t bank) { return bank >= 0 && bank <= 3; }

TBitInstruction StatusBit(bool set, const char* bit) { return {set, "STATUS", bit}; }

}  // namespace

std::vector<TBitInstruction> Pic16BankSwitch(int32_t from, int32_t to) {
  if (!ValidBank(to)) return {};
  if (from == 100) return Pic16BankSelect(to);
  if (!ValidBank(from) || from == to) return {};
  std::vector<TBitInstruction> out;
  // From bank 1 to bank 2 both bits differ, giving BSF RP1 then BCF RP0. From bank 3 to bank 1
  // only RP1 differs, giving BCF RP1 alone.
  if ((from ^ to) & 2) out.push_back(StatusBit((to & 2) != 0, "RP1"));
  if ((from ^ to) & 1) out.push_back(StatusBit((to & 1) != 0, "RP0"));
  return out;
}

std::vector<TBitInstruction> Pic16BankSelect(int32_t bank) {
  if (!ValidBank(bank)) return {};
  return {StatusBit((bank & 2) != 0, "RP1"), StatusBit((bank & 1) != 0, "RP0")};
}

std::unique_ptr<TTVLStructure> BitInstructionRecord(const TBitInstruction& bit, int32_t line, int32_t fileIndex) {
  auto record = std::make_unique<TTVLStructure>(rkInstruction);
  record->Ints[1] = bit.Set ? kPic16BSF : kPic16BCF;
  record->Ints[2] = line;
  record->Ints[5] = fileIndex;
  record->Strs[0] = bit.Register;
  record->Strs[1] = bit.Bit;
  return record;
}

std::vector<TBitInstruction> Pic16PageSwitch(int32_t from, int32_t to) {
  if (!ValidBank(from) || !ValidBank(to) || from == to) return {};
  // One entry per (from, to); leaving page 2 for page 0 clears bit 3 too, though it is clear.
  struct Step {
    bool Set;
    const char* Bit;
  };
  using Row = std::array<std::array<std::array<Step, 2>, 4>, 4>;
  static constexpr Step None{false, nullptr};
  static constexpr Row Table{{
      {{{None, None}, {{{true, "3"}, None}}, {{{true, "4"}, None}}, {{{true, "3"}, {true, "4"}}}}},
      {{{{{false, "3"}, None}}, {None, None}, {{{false, "3"}, {true, "4"}}}, {{{true, "4"}, None}}}},
      {{{{{false, "3"}, {false, "4"}}}, {{{true, "3"}, {false, "4"}}}, {None, None}, {{{true, "3"}, None}}}},
      {{{{{false, "3"}, {false, "4"}}}, {{{false, "4"}, None}}, {{{false, "3"}, None}}, {None, None}}},
  }};
  std::vector<TBitInstruction> out;
  // Unused slots hold a null Bit and are dropped, so from page 0 to page 3 the result is BSF
  // PCLATH,3 then BSF PCLATH,4.
  for (const Step& step : Table[static_cast<size_t>(from)][static_cast<size_t>(to)])
    if (step.Bit) out.push_back({step.Set, "PCLATH", step.Bit});
  return out;
}

}  // namespace dedavi
