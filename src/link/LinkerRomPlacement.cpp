// ROM placement: every function gets a ROM address inside one page. Functions with a fixed
// address are placed first and checked; the others go, largest first, to the lowest address
// where they fit. On PIC16 the page-select code around calls follows, then the gaps it left
// are closed, and finally every instruction gets its address.
#include <algorithm>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/Pic18InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/NewLinker.h"

namespace dedavi {

namespace {

// Both compiler-generated and inline-assembly instruction records take ROM space, and every pass
// here that counts or addresses instructions uses this same test.
bool IsInstructionRecord(const TTVLStructure& r) {
  return r.Kind() == rkInstruction || r.Kind() == rkAsmInstruction;
}

// Ranges are inclusive: [0,9] and [9,12] overlap, while [0,9] and [10,12] do not.
bool Overlap(int32_t first1, int32_t last1, int32_t first2, int32_t last2) {
  return first1 <= last2 && first2 <= last1;
}

}  // namespace

// On PIC16 each instruction takes one unit. On PIC18 it takes 2, or 4 for MOVFF, CALL, GOTO and
// LFSR, so a PIC18 CALL followed by one other instruction spans 6.
int32_t TNewLinker::InstructionSize(int32_t opcode) const {
  if (!IsPic18()) return 1;
  return opcode == kPic18MOVFF || opcode == kPic18CALL || opcode == kPic18GOTO || opcode == kPic18LFSR ? 4 : 2;
}

// The trimmed first string of the begin record is looked up among the loaded functions first and
// only then through FindCallTarget; the result is null when neither knows the name.
TLinkerIntermediateObj* TNewLinker::FunctionOfRecord(const TTVLStructure& begin) {
  const std::string name = Trim(begin.Strs[0]);
  if (TLinkerIntermediateObj* function = Functions.Find(name)) return function;
  return FindCallTarget(name);
}

// LastOffset holds the offset of a function's last unit: it starts at -1 on the begin record and
// grows with each instruction, so three PIC16 instructions leave 2. Instructions outside a
// begin/end pair are not counted. A second begin record for the same function restarts its size
// and its call count. The pass returns 1, with MissingFunction set, at the first begin record that
// names no known function.
int TNewLinker::ComputeSizes() {
  CallsPerFunction.clear();
  TLinkerIntermediateObj* function = nullptr;
  for (const TTVLStructure& r : Output) {
    if (r.Kind() == rkFunctionBegin) {
      function = FunctionOfRecord(r);
      if (!function) {
        MissingFunction = Trim(r.Strs[0]);
        return 1;
      }
      function->LastOffset = -1;
      CallsPerFunction[function] = 0;
    } else if (function && IsInstructionRecord(r)) {
      function->LastOffset += InstructionSize(r.Ints[1]);
      // Only PIC16 calls are counted, for the page-switch room that ReservedSize adds.
      if (!IsPic18() && r.Ints[1] == kPic16CALL) ++CallsPerFunction[function];
    } else if (r.Kind() == rkFunctionEnd) {
      function = nullptr;
    }
  }
  return 0;
}

// The result keeps the minus-one form of LastOffset. On a PIC16 whose last ROM address is above
// 2048, LastOffset 9 with two counted calls gives 9 + 4*2 = 17, which is an 18-unit block.
int32_t TNewLinker::ReservedSize(const TLinkerIntermediateObj& function) const {
  int32_t size = function.LastOffset;
  // Room for switching PCLATH before and after every call, on devices with several pages.
  if (!IsPic18() && McuInfo->LastRomAddress() > 2048) {
    auto it = CallsPerFunction.find(&function);
    if (it != CallsPerFunction.end()) size += 4 * it->second;
  }
  return size;
}

// Returns the first placed function (RomAddress at least 0) whose inclusive range meets [first,
// last], searching IntTree, then LowTree, then MainTree. A function in none of these trees is
// never found.
const TLinkerIntermediateObj* TNewLinker::PlacedBlockIn(int32_t first, int32_t last) const {
  for (const TFunctionTree* tree : {&IntTree, &LowTree, &MainTree})
    for (const auto& entry : *tree) {
      const TLinkerIntermediateObj* f = entry.Object;
      if (f && f->RomAddress >= 0 && Overlap(f->RomAddress, f->RomEnd, first, last)) return f;
    }
  return nullptr;
}

bool TNewLinker::RangeFree(int32_t first, int32_t last) const { return PlacedBlockIn(first, last) == nullptr; }

// Reports whether any placed tree function meets [first, last], leaving out the one named
// (compared without case) and those in ignore. Together the tests catch one range starting or
// ending inside the other.
bool TNewLinker::OverlapsOther(const std::string& name, int32_t first, int32_t last,
                               const std::vector<const TLinkerIntermediateObj*>& ignore) const {
  auto in = [](int32_t a, int32_t lo, int32_t hi) { return a >= lo && a <= hi; };
  for (const TFunctionTree* tree : {&IntTree, &LowTree, &MainTree})
    for (const auto& entry : *tree) {
      const TLinkerIntermediateObj* f = entry.Object;
      if (!f || f->RomAddress < 0 || SameText(entry.Name, name)) continue;
      if (std::find(ignore.begin(), ignore.end(), f) != ignore.end()) continue;
      if (in(f->RomAddress, first, last) || in(f->RomEnd, first, last) || in(first, f->RomAddress, f->RomEnd) ||
          f->RomAddress == last)
        return true;
    }
  return false;
}

int32_t TNewLinker::FirstFit(int32_t size, const TLinkerIntermediateObj* owner) {
  // The placed blocks merged into disjoint runs, by address: skipping to the end of a run
  // skips only addresses that some block covers, so the lowest fit is found as block by block.
  std::vector<std::pair<int32_t, int32_t>> runs;
  for (const TFunctionTree* tree : {&IntTree, &LowTree, &MainTree})
    for (const auto& entry : *tree)
      if (const TLinkerIntermediateObj* f = entry.Object; f && f->RomAddress >= 0 && f->RomEnd >= f->RomAddress)
        runs.emplace_back(f->RomAddress, f->RomEnd);
  // Runs that touch are merged as well: [0,9] and [10,15] become [0,15], because 10 <= 9 + 1.
  std::sort(runs.begin(), runs.end());
  std::vector<std::pair<int32_t, int32_t>> merged;
  for (const auto& run : runs)
    if (!merged.empty() && run.first <= merged.back().second + 1)
      merged.back().second = std::max(merged.back().second, run.second);
    else
      merged.push_back(run);

  for (const TRange& page : McuInfo->Pages) {
    // The first page shorter than the block reports the error and ends the search with -1, without
    // trying later pages.
    if (page.Last < page.First + size - 1) {
      ReportError(0, owner ? std::max(owner->Line, 1) : 1, owner ? owner->FileName : std::string(), "Routine too large",
                  "");
      return -1;
    }
    // The block and the word after it must be free and in one page.
    size_t k = 0;
    for (int32_t j = page.First; page.Contains(j);) {
      while (k < merged.size() && merged[k].second < j) ++k;
      // A run that starts at or before j + size meets either the block j..j+size-1 or the word
      // after it, so the start moves past that run. Example: with size 4 and runs [0,9] and
      // [14,20], start 0 is tried, then 10, which is rejected because 14 is the word after 10..13,
      // then 21, which is returned if 21 and 25 share a page.
      if (k < merged.size() && merged[k].first <= j + size) {
        j = merged[k].second + 1;
        continue;
      }
      if (McuInfo->PageOf(j) == McuInfo->PageOf(j + size)) return j;
      break;  // every later start in this page runs further out of it
    }
  }
  return -1;
}

void TNewLinker::ReportAtFunction(int32_t number, const TLinkerIntermediateObj& function, const std::string& part1,
                                  const std::string& part2) {
  ReportError(number, function.Line > 0 ? function.Line : 1, function.FileName, part1, part2);
}

// The steps run in this order: sizes, org addresses, checks of the fixed functions, placement of
// the floating ones, then PIC16 page selection and compaction, then final addresses. An unknown
// function, a fixed address outside every page, a page-crossing fixed function or a false Step
// stops the pass before any floating function is placed.
void TNewLinker::PlaceFunctions() {
  if (ComputeSizes() != 0) {
    ReportError(0, 1, "", "Routine not found ", MissingFunction);
    return;
  }
  struct TPlacement {
    TLinkerIntermediateObj* Function;
    TTVLStructure* Begin;
    std::string Name;
    int32_t Size;  // reserved size minus one
  };
  std::vector<TPlacement> fixed, floating;
  // Errors raised from here on are found by comparing against this count. They decide whether the
  // floating functions are sorted and whether PIC16 compaction and final addressing run.
  const int32_t errorsBefore = Errors;

  int64_t index = 0;
  for (TTVLStructure& r : Output) {
    ++index;
    if (r.Kind() != rkFunctionBegin) continue;
    const std::string name = Trim(r.Strs[0]);
    TLinkerIntermediateObj* function = FunctionOfRecord(r);
    if (!function) {
      ReportError(0, 1, "", "Routine not found ", name);
      return;
    }
    if (!Step("Addressing " + name, index, static_cast<int64_t>(Output.Count()))) return;
    if (auto org = FunctionOrgs.find(name); org != FunctionOrgs.end()) {
      function->HasOrg = 1;
      if (function->RomAddress < 0)
        function->RomAddress = org->second;
      else if (function->RomAddress != org->second)
        ReportAtFunction(11, *function, "attempt to change org for function " + name, "");
    }
    const TPlacement placement{function, &r, name, ReservedSize(*function)};
    if (function->RomAddress < 0) {
      floating.push_back(placement);
      continue;
    }
    if (McuInfo->PageOf(function->RomAddress) == -1) {
      ReportAtFunction(0, *function, "Routine address cannot fit ", std::to_string(function->RomAddress));
      return;
    }
    // Slot 6 of the begin record holds the function's ROM address, here and in the later passes.
    r.Ints[6] = function->RomAddress;
    function->RomEnd = function->RomAddress + placement.Size;
    fixed.push_back(placement);
  }

  // Fixed functions: inside one page, and not on top of one checked before.
  std::vector<const TLinkerIntermediateObj*> unchecked;
  // Each fixed function removes itself from unchecked before its own check. OverlapsOther then
  // ignores the fixed functions not yet checked, so an overlapping pair is reported once, at the
  // later of the two in output order.
  for (const TPlacement& p : fixed) unchecked.push_back(p.Function);
  for (const TPlacement& p : fixed) {
    TLinkerIntermediateObj& f = *p.Function;
    unchecked.erase(std::find(unchecked.begin(), unchecked.end(), p.Function));
    f.RomEnd = f.RomAddress + p.Size;
    const std::string address = std::to_string(f.RomAddress);
    const int32_t page = McuInfo->PageOf(f.RomAddress);
    if (page == -1) {
      ReportAtFunction(0, f, "Invalid ORG ", address);
      return;
    }
    // A page-crossing fixed function stops placement, while an overlap with an earlier one below
    // is only reported.
    if (page != McuInfo->PageOf(f.RomEnd)) {
      ReportAtFunction(0, f, "Routine exceeds page boundaries", address);
      return;
    }
    if (OverlapsOther(p.Name, f.RomAddress, f.RomEnd, unchecked)) ReportAtFunction(0, f, "Invalid ORG ", address);
  }

  // Largest first, and the stable sort keeps output order among equal sizes. After an error the
  // functions stay in output order.
  if (Errors == errorsBefore)
    std::stable_sort(floating.begin(), floating.end(),
                     [](const TPlacement& a, const TPlacement& b) { return a.Size > b.Size; });

  for (const TPlacement& p : floating) {
    TLinkerIntermediateObj& f = *p.Function;
    // FirstFit reads RomAddress and RomEnd from the trees, so a function placed here blocks later
    // ones at once if it is in a tree; smaller functions then fill the gaps around the larger
    // ones.
    int32_t address = FirstFit(p.Size + 1, &f);
    if (address < 0) {
      // No room left: put it past everything so that the ROM check reports the overflow.
      int32_t highest = -1;
      for (const TFunctionTree* tree : {&IntTree, &LowTree, &MainTree})
        for (const auto& entry : *tree)
          if (entry.Object && entry.Object != &f) highest = std::max(highest, entry.Object->RomEnd);
      address = highest + 1;
    }
    f.RomAddress = address;
    f.RomEnd = address + p.Size;
    p.Begin->Ints[6] = address;
  }

  // Page selection runs only on PIC16, and any error it reports skips compaction and the final
  // addresses.
  if (!IsPic18()) {
    SelectPages16();
    if (Errors > errorsBefore) return;
    CompactFunctions();
  }
  AssignFinalAddresses();
}

// Each begin record resets the running address to its function's RomAddress; for an unknown
// function the count continues from the previous one. Each instruction takes the current address
// and then advances it by its size. CodeEnd is the largest end on PIC18, but on PIC16 it is the
// end of the last instruction in output order.
void TNewLinker::AssignFinalAddresses() {
  int32_t running = 0;
  CodeEnd = 0;
  const int64_t last = static_cast<int64_t>(Output.Count());
  int64_t index = 0;
  for (TTVLStructure& r : Output) {
    ++index;
    if (r.Kind() == rkFunctionBegin) {
      if (!Step("Processing ROM addresses pass 2 " + r.Strs[1], index, last)) return;
      if (const TLinkerIntermediateObj* f = FunctionOfRecord(r)) running = f->RomAddress;
      r.Ints[6] = running;
    } else if (IsInstructionRecord(r)) {
      r.Ints[6] = running;
      running += InstructionSize(r.Ints[1]);
      CodeEnd = IsPic18() ? std::max(CodeEnd, running) : running;
    }
  }
}

}  // namespace dedavi
