#pragma once
// The PIC16 bit sequences the linker inserts to move between RAM banks (RP1/RP0 of STATUS) and
// between ROM pages (bits 3 and 4 of PCLATH), each instruction in the order it stands in the
// output. A sequence from a bank to itself is empty.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/TVLStructure.h"

namespace dedavi {

// One BCF or BSF on a named register bit.
struct TBitInstruction {
  bool Set = false;     // BSF when true, BCF otherwise
  std::string Register;  // "STATUS" or "PCLATH"
  std::string Bit;       // "RP0", "RP1", "3" or "4"

  bool operator==(const TBitInstruction&) const = default;
};

// From a known bank 0..3, or from 100 (undetermined: both bits are written), to bank 0..3.
// Only the bits that differ are touched when the bank is known; the order is chosen so that
// running the sequence when already in the target bank is harmless, which label reconciliation
// relies on. Anything out of range gives an empty sequence.
std::vector<TBitInstruction> Pic16BankSwitch(int32_t from, int32_t to);

// Both bits set absolutely, RP1 first.
std::vector<TBitInstruction> Pic16BankSelect(int32_t bank);

// A record to go in front of the record that had index Before when the walk began. Passes
// that add many instructions collect them and insert all at once, which keeps them linear.
struct TPendingRecord {
  size_t Before = 0;
  std::unique_ptr<TTVLStructure> Record;
};

// An instruction record BCF or BSF (PIC16 opcodes 19, 20) with the given line and file index.
std::unique_ptr<TTVLStructure> BitInstructionRecord(const TBitInstruction& bit, int32_t line, int32_t fileIndex);

// PCLATH page bits from page `from` to page `to` (0..3 each); empty when equal or out of range.
std::vector<TBitInstruction> Pic16PageSwitch(int32_t from, int32_t to);

}  // namespace dedavi
