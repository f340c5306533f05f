// Start-up clearing of static storage. A chip powers up with RAM in no known state, and C wants
// every global and static local without an initial value to start at zero. main begins by
// clearing each run of the bytes the allocation gave them (before the unit initialisers store
// the initial values), with FSR and INDF: one short loop per run instead of a CLRF per byte.
// Frames and temporaries need nothing, so the runs leave them out where they can; clearing a frame
// byte between two globals costs nothing at start-up. A PIC18 clears through FSR0 and POSTINC0,
// a bank of 256 bytes at a time, so the loop compares the low byte of the pointer only.
#include <algorithm>
#include <string>
#include <vector>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

struct TRun {
  int32_t First;
  int32_t Last;
};

constexpr int32_t kPic16BankSize = 0x80;
constexpr int32_t kPic18BankSize = 0x100;
constexpr int32_t kPic16IndirectPage = 0x100;  // IRP selects the upper two banks
constexpr int32_t kUnrolledBytes = 3;           // up to here a loop costs more than it saves

bool Clearable(const TMcuInfo& map, int32_t address) {
  if (map.BadRamIndex(address) >= 0 || map.IcdBadRamIndex(address) >= 0) return false;
  return std::any_of(map.RamRanges.begin(), map.RamRanges.end(),
                     [address](const TRamRange& r) { return r.Contains(address); });
}

// Runs inside one bank from its lowest to its highest byte to clear, cut where RAM that must
// not be touched (reserved for the debugger, unimplemented) lies between.
std::vector<TRun> RunsToClear(const TMcuInfo& map, std::vector<int32_t> bytes, int32_t bankSize) {
  std::sort(bytes.begin(), bytes.end());
  bytes.erase(std::unique(bytes.begin(), bytes.end()), bytes.end());
  std::vector<TRun> runs;
  size_t i = 0;
  while (i < bytes.size()) {
    const int32_t bank = bytes[i] / bankSize;
    size_t j = i;
    while (j + 1 < bytes.size() && bytes[j + 1] / bankSize == bank) ++j;
    bool open = false;
    for (int32_t a = bytes[i]; a <= bytes[j]; ++a) {
      if (!Clearable(map, a)) {
        open = false;
        continue;
      }
      if (open)
        runs.back().Last = a;
      else
        runs.push_back({a, a});
      open = true;
    }
    i = j + 1;
  }
  return runs;
}

}  // namespace

void TNewLinker::InsertRamClearing() {
  if (!McuInfo || StaticRam.empty()) return;
  const bool pic18 = IsPic18();
  const std::vector<TRun> runs = RunsToClear(*McuInfo, StaticRam, pic18 ? kPic18BankSize : kPic16BankSize);
  if (runs.empty()) return;

  size_t at = Output.Count();
  for (size_t i = 0; i < Output.Count(); ++i)
    if (Output[i].Kind() == rkFunctionBegin && SameText(Output[i].Strs[0], "main")) {
      at = i + 2;  // after the 200 record and the entry label
      break;
    }
  if (at >= Output.Count()) return;
  while (at < Output.Count() && Output[at].Kind() == rkLine) ++at;
  // In-circuit-debugger builds keep the NOP they put first in main.
  if (McuInfo->IsIcdBuild() && at < Output.Count() && Output[at].Kind() == rkInstruction &&
      Output[at].Ints[1] == (pic18 ? int32_t{kPic18NOP} : int32_t{kPic16NOP}))
    ++at;
  // The code takes the line of main's first instruction, as the initialiser calls do.
  int32_t line = 0;
  int32_t file = 1;
  for (size_t i = at; i < Output.Count(); ++i)
    if (Output[i].Kind() == rkInstruction || Output[i].Kind() == rkAsmInstruction) {
      line = Output[i].Ints[2];
      file = Output[i].Ints[5];
      break;
    }

  std::vector<std::unique_ptr<TTVLStructure>> code;
  auto emit = [&](const std::string& text, int32_t opcode) { code.push_back(AsmRecord(text, opcode, line, file)); };
  auto label = [&](const std::string& name) {
    auto record = std::make_unique<TTVLStructure>(rkLabel);
    record->Strs[0] = name;
    record->Ints[2] = line;
    record->Ints[5] = file;
    code.push_back(std::move(record));
  };
  bool upper = false;
  int32_t loops = 0;
  for (const TRun& run : runs) {
    if (pic18) {
      const int32_t bytes = run.Last - run.First + 1;
      emit("LFSR 0, " + std::to_string(run.First), kPic18LFSR);
      if (bytes > kUnrolledBytes) {
        const std::string loop = "L_RamClear_" + std::to_string(loops++);
        label(loop);
        emit("CLRF POSTINC0, 0", kPic18CLRF);
        emit("MOVLW " + std::to_string((run.Last + 1) & 0xFF), kPic18MOVLW);
        emit("CPFSEQ FSR0L, 0", kPic18CPFSEQ);
        emit("BRA " + loop, kPic18BRA);
      } else {
        for (int32_t b = 0; b < bytes; ++b) emit("CLRF POSTINC0, 0", kPic18CLRF);
      }
      continue;
    }
    if (!upper && run.First >= kPic16IndirectPage) {
      emit("BSF STATUS, 7", kPic16BSF);
      upper = true;
    }
    emit("MOVLW " + std::to_string(run.First & 0xFF), kPic16MOVLW);
    emit("MOVWF FSR", kPic16MOVWF);
    const int32_t bytes = run.Last - run.First + 1;
    if (bytes <= kUnrolledBytes) {
      emit("CLRF INDF", kPic16CLRF);
      for (int32_t b = 1; b < bytes; ++b) {
        emit("INCF FSR, 1", kPic16INCF);
        emit("CLRF INDF", kPic16CLRF);
      }
      continue;
    }
    const std::string loop = "L_RamClear_" + std::to_string(loops++);
    label(loop);
    emit("CLRF INDF", kPic16CLRF);
    emit("INCF FSR, 1", kPic16INCF);
    emit("MOVLW " + std::to_string((run.Last + 1) & 0xFF), kPic16MOVLW);
    emit("XORWF FSR, 0", kPic16XORWF);
    emit("BTFSS STATUS, Z", kPic16BTFSS);
    emit("GOTO " + loop, kPic16GOTO);
  }
  // The generated code expects IRP clear.
  if (upper) emit("BCF STATUS, 7", kPic16BCF);

  for (auto it = code.rbegin(); it != code.rend(); ++it) Output.Insert(at, std::move(*it));
}

}  // namespace dedavi
