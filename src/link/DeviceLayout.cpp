#include "link/DeviceLayout.h"

#include <algorithm>
#include <cstdio>
#include <set>

#include "project/TextUtil.h"

namespace dedavi {

std::string Hex(int64_t value, int digits) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "0x%0*llX", digits, static_cast<long long>(value));
  return buffer;
}

namespace {

constexpr int kStackSize = 16;

enum TCellKind { ckNone, ckSfr, ckGprHome, ckGprMirror };

// Every data address of the device, classified.
class TDataMemory {
 public:
  TDataMemory(int32_t bankSize, int32_t bankCount)
      : bankSize_(bankSize), bankCount_(bankCount),
        kind_(static_cast<size_t>(bankSize * bankCount), ckNone),
        home_(kind_.size(), -1) {}

  int32_t Size() const { return static_cast<int32_t>(kind_.size()); }
  int32_t BankSize() const { return bankSize_; }
  int32_t BankCount() const { return bankCount_; }
  bool Valid(int32_t a) const { return a >= 0 && a < Size(); }
  TCellKind Kind(int32_t a) const { return Valid(a) ? kind_[a] : ckNone; }
  void SetKind(int32_t a, TCellKind k) {
    if (Valid(a)) kind_[a] = k;
  }
  int32_t Home(int32_t a) const { return Valid(a) ? home_[a] : -1; }
  void SetHome(int32_t a, int32_t h) {
    if (Valid(a)) home_[a] = h;
  }
  int32_t BankOf(int32_t a) const { return a / bankSize_; }

  // The same offset in the banks that partial decoding of the bank bits makes an address mirror:
  // the bank two below first (the high bank bit ignored), then one below, then three below.
  std::vector<int32_t> MirrorCandidates(int32_t a) const {
    std::vector<int32_t> list;
    for (int k : {2, 1, 3}) {
      int32_t c = a - k * bankSize_;
      if (c >= 0) list.push_back(c);
    }
    return list;
  }

 private:
  int32_t bankSize_, bankCount_;
  std::vector<TCellKind> kind_;
  std::vector<int32_t> home_;
};

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// Groups (home address, bank) pairs into mirrored areas of consecutive home addresses.
std::vector<TMappedMemory> MergeMirrors(std::vector<std::pair<int32_t, int32_t>> pairs) {
  std::sort(pairs.begin(), pairs.end(), [](const auto& x, const auto& y) {
    return x.second != y.second ? x.second < y.second : x.first < y.first;
  });
  std::vector<TMappedMemory> areas;
  for (const auto& [home, bank] : pairs) {
    if (!areas.empty() && areas.back().Bank == bank && areas.back().Last + 1 == home)
      areas.back().Last = home;
    else if (areas.empty() || areas.back().Bank != bank || areas.back().Last < home)
      areas.emplace_back(home, home, static_cast<uint16_t>(bank));
  }
  return areas;
}

// Consecutive runs of the addresses accepted by `keep`, never crossing a bank boundary.
template <typename Keep>
std::vector<TRange> Runs(const TDataMemory& mem, Keep keep) {
  std::vector<TRange> runs;
  for (int32_t a = 0; a < mem.Size(); ++a) {
    if (!keep(a)) continue;
    if (!runs.empty() && runs.back().Last + 1 == a && mem.BankOf(a) == mem.BankOf(a - 1))
      runs.back().Last = a;
    else
      runs.emplace_back(a, a);
  }
  return runs;
}

void ClassifyLinkerBlocks(const std::vector<TLinkerBlock>& blocks, const std::set<int32_t>& bad,
                          TDataMemory& mem, std::vector<std::string>& notes) {
  for (const TLinkerBlock& b : blocks) {
    if (b.Kind == "DATABANK" && StartsWith(b.Name, "sfr")) {
      for (int32_t a = b.Start; a <= b.End; ++a) mem.SetKind(a, ckSfr);
    } else if ((b.Kind == "DATABANK" && StartsWith(b.Name, "gpr") && !b.Protected) ||
               (b.Kind == "SHAREBANK" && !b.Protected)) {
      for (int32_t a = b.Start; a <= b.End; ++a) mem.SetKind(a, ckGprHome);
    } else if (b.Kind == "DATABANK") {
      notes.push_back("data block " + b.Name + " " + Hex(b.Start, 3) + ".." + Hex(b.End, 3) +
                      " is reserved by the device and stays out of RAM");
    }
  }
  // The 16F873/874(A) scripts list banks 2 and 3 as RAM of their own, while the header marks
  // their first 16 bytes unimplemented: on those parts the high bank bit is not decoded for
  // RAM, so the rest of each block is banks 0 and 1 again.
  for (const TLinkerBlock& b : blocks) {
    if (b.Kind != "DATABANK" || !StartsWith(b.Name, "gpr") || b.Protected ||
        mem.BankOf(b.Start) < 2)
      continue;
    bool partlyBad = false;
    for (int32_t a = b.Start; a <= b.End; ++a) partlyBad = partlyBad || bad.count(a);
    if (!partlyBad) continue;
    int32_t mirrored = 0;
    for (int32_t a = b.Start; a <= b.End; ++a) {
      int32_t home = a - 2 * mem.BankSize();
      if (bad.count(a) || mem.Kind(home) != ckGprHome) continue;
      mem.SetKind(a, ckGprMirror);
      mem.SetHome(a, home);
      ++mirrored;
    }
    notes.push_back("RAM block " + b.Name + " overlaps unimplemented addresses: " +
                    std::to_string(mirrored) + " of its bytes taken as mirrors of bank " +
                    std::to_string(mem.BankOf(b.Start) - 2));
  }
  // Shared RAM listed again in other banks mirrors a home at the same offset.
  for (const TLinkerBlock& b : blocks) {
    if (b.Kind != "SHAREBANK" || !b.Protected) continue;
    for (int32_t m = b.Start; m <= b.End; ++m) {
      int32_t home = -1;
      for (int32_t c : mem.MirrorCandidates(m)) {
        if (mem.Kind(c) == ckGprHome) home = c;
        else if (mem.Kind(c) == ckGprMirror) home = mem.Home(c);
        if (home >= 0) break;
      }
      if (home < 0) {
        notes.push_back("shared RAM at " + Hex(m, 3) + " mirrors no known RAM; left out");
        continue;
      }
      mem.SetKind(m, ckGprMirror);
      mem.SetHome(m, home);
    }
  }
}

// Special-function addresses of upper banks that the header leaves unnamed and the device does
// not mark unimplemented are mirrors of a named register at the same offset of a lower bank.
std::vector<std::pair<int32_t, int32_t>> SfrMirrors(const TDataMemory& mem,
                                                    const std::set<int32_t>& named,
                                                    const std::set<int32_t>& bad,
                                                    std::vector<std::string>& notes) {
  std::vector<int32_t> home(static_cast<size_t>(mem.Size()), -1);
  std::vector<std::pair<int32_t, int32_t>> pairs;
  for (int32_t a = mem.BankSize(); a < mem.Size(); ++a) {
    if (mem.Kind(a) != ckSfr || named.count(a) || bad.count(a)) continue;
    for (int32_t c : mem.MirrorCandidates(a)) {
      if (named.count(c)) home[a] = c;
      else if (mem.Kind(c) == ckSfr && !bad.count(c)) home[a] = home[c];
      if (home[a] >= 0) break;
    }
    if (home[a] < 0) {
      notes.push_back("register address " + Hex(a, 3) + " has no name and mirrors none");
      continue;
    }
    pairs.emplace_back(home[a], mem.BankOf(a));
  }
  return pairs;
}

// Bank-0 RAM that every other bank reaches at the same offset.
bool IsCommon(const TDataMemory& mem, int32_t a) {
  if (mem.Kind(a) != ckGprHome || mem.BankOf(a) != 0) return false;
  for (int32_t b = 1; b < mem.BankCount(); ++b) {
    int32_t m = a + b * mem.BankSize();
    if (mem.Kind(m) != ckGprMirror || mem.Home(m) != a) return false;
  }
  return true;
}

// The interrupt routine saves W in STACK_15 (STACK_14 in in-circuit-debugger builds) before it
// selects a bank, so it lands at that offset in whatever bank was selected. Without common RAM
// the byte at that offset must be RAM in every bank and kept out of allocation there; `reserve`
// gets those bytes. False when some bank has no RAM at the offset.
bool WSaveReachable(const TDataMemory& mem, const TRange& stack, std::set<int32_t>& reserve,
                    std::vector<int32_t>& failingBanks) {
  bool ok = true;
  for (int32_t a : {stack.First + 14, stack.First + 15}) {
    for (int32_t b = 1; b < mem.BankCount(); ++b) {
      int32_t m = a + b * mem.BankSize();
      int32_t target = mem.Kind(m) == ckGprHome ? m : mem.Kind(m) == ckGprMirror ? mem.Home(m) : -1;
      if (target < 0) {
        ok = false;
        if (std::find(failingBanks.begin(), failingBanks.end(), b) == failingBanks.end())
          failingBanks.push_back(b);
      } else if (!stack.Contains(target)) {
        reserve.insert(target);
      }
    }
  }
  return ok;
}

bool ChooseStack(const TDataMemory& mem, TRange& stack, std::set<int32_t>& reserve,
                 std::vector<std::string>& notes, std::string& error) {
  std::vector<TRange> common = Runs(mem, [&](int32_t a) { return IsCommon(mem, a); });
  for (auto it = common.rbegin(); it != common.rend(); ++it) {
    if (it->Count() >= kStackSize) {
      stack = TRange(it->Last - kStackSize + 1, it->Last);
      return true;
    }
  }
  // No common RAM: a 16-byte window of bank-0 RAM, as high as the W save allows.
  std::vector<TRange> bank0 = Runs(mem, [&](int32_t a) {
    return mem.BankOf(a) == 0 && mem.Kind(a) == ckGprHome;
  });
  TRange fallback(-1, -1);
  for (auto it = bank0.rbegin(); it != bank0.rend(); ++it) {
    for (int32_t s = it->Last - kStackSize + 1; s >= it->First; --s) {
      TRange window(s, s + kStackSize - 1);
      if (fallback.First < 0) fallback = window;
      std::set<int32_t> wanted;
      std::vector<int32_t> failing;
      if (WSaveReachable(mem, window, wanted, failing)) {
        stack = window;
        reserve = wanted;
        std::string kept;
        for (int32_t a : reserve) kept += (kept.empty() ? "" : ", ") + Hex(a, 3);
        notes.push_back("no common RAM: scratch registers at " + Hex(s, 3) + ".." +
                        Hex(window.Last, 3) + " in bank 0, reached from other banks by bank " +
                        "selection" +
                        (kept.empty() ? std::string() : "; the interrupt's W save bytes " + kept +
                                                            " in other banks are kept out of RAM"));
        return true;
      }
    }
  }
  if (fallback.First < 0) {
    error = "no 16 bytes of bank-0 RAM for the scratch registers";
    return false;
  }
  stack = fallback;
  std::vector<int32_t> failing;
  WSaveReachable(mem, stack, reserve, failing);
  std::string banks;
  for (int32_t b : failing) banks += (banks.empty() ? "" : ", ") + std::to_string(b);
  notes.push_back("no common RAM: scratch registers at " + Hex(stack.First, 3) + ".." +
                  Hex(stack.Last, 3) + " in bank 0; bank " + banks +
                  " has no RAM at their offsets, so an interrupt arriving while that bank is " +
                  "selected loses W");
  return true;
}

bool BuildPages(const TGpasmProcessor& device, const std::vector<TLinkerBlock>& blocks,
                TDeviceLayout& layout, std::vector<std::string>& notes, std::string& error) {
  for (const TLinkerBlock& b : blocks)
    if (b.Kind == "CODEPAGE" && !b.Protected) layout.Pages.emplace_back(b.Start, b.End);
  std::sort(layout.Pages.begin(), layout.Pages.end(),
            [](const TRange& x, const TRange& y) { return x.First < y.First; });
  if (layout.Pages.empty()) {
    error = "the linker script names no code page";
    return false;
  }
  if (layout.Pages[0].First > layout.InterruptVector) {
    error = "code page 0 starts above the interrupt vector";
    return false;
  }
  // The reset code lies below the interrupt vector; the linker places "interrupt" at the first
  // address of page 0.
  layout.Pages[0].First = layout.InterruptVector;
  if (device.PageCount > 0 && static_cast<int32_t>(layout.Pages.size()) != device.PageCount)
    notes.push_back("the linker script has " + std::to_string(layout.Pages.size()) +
                    " code pages, gpasm counts " + std::to_string(device.PageCount));
  for (const TGpasmConfigWord& w : device.ConfigWords)
    for (const TGpasmDirective& d : w.Directives)
      if (d.Name == "DEBUG" && layout.Pages.back().Count() > 256)
        layout.IcdStart = layout.Pages.back().Last + 1 - 256;
  return true;
}

}  // namespace

bool BuildDeviceLayout(const TGpasmProcessor& device, const TDeviceHeader& header,
                       const std::vector<TLinkerBlock>& blocks, TDeviceLayout& layout,
                       std::vector<std::string>& notes, std::string& error) {
  if (device.BankSize != 128 || device.BankCount < 1 || device.BankCount > 4) {
    error = "unexpected bank layout (" + std::to_string(device.BankCount) + " banks of " +
            std::to_string(device.BankSize) + " bytes)";
    return false;
  }
  layout = TDeviceLayout();
  TDataMemory mem(device.BankSize, device.BankCount);
  for (int32_t b = 0; b < device.BankCount; ++b)
    layout.Banks.emplace_back(b * device.BankSize, (b + 1) * device.BankSize - 1);

  std::set<int32_t> named, bad;
  for (const THeaderSymbol& r : header.Registers) named.insert(static_cast<int32_t>(r.Value));
  for (const auto& [first, last] : header.BadRam) {
    layout.BadRam.emplace_back(first, last);
    for (int32_t a = std::max(first, 0); a <= std::min(last, mem.Size() - 1); ++a) bad.insert(a);
  }
  // Data blocks clipped to the banks, so a malformed script cannot send the loops astray.
  std::vector<TLinkerBlock> dataBlocks;
  for (TLinkerBlock b : blocks) {
    if (b.Kind == "CODEPAGE") continue;
    b.Start = std::max(b.Start, 0);
    b.End = std::min(b.End, mem.Size() - 1);
    if (b.Start <= b.End) dataBlocks.push_back(b);
  }
  ClassifyLinkerBlocks(dataBlocks, bad, mem, notes);

  std::set<int32_t> reserve;
  if (!ChooseStack(mem, layout.Stack, reserve, notes, error)) return false;

  std::vector<std::pair<int32_t, int32_t>> mirrors = SfrMirrors(mem, named, bad, notes);
  for (int32_t a = 0; a < mem.Size(); ++a)
    if (mem.Kind(a) == ckGprMirror) mirrors.emplace_back(mem.Home(a), mem.BankOf(a));
  layout.Mirrors = MergeMirrors(mirrors);

  layout.Ram = Runs(mem, [&](int32_t a) {
    return mem.Kind(a) == ckGprHome && !layout.Stack.Contains(a) && !reserve.count(a) &&
           !bad.count(a);
  });

  layout.MaxRam = header.MaxRam >= 0 ? header.MaxRam : device.MaxRam;
  if (layout.MaxRam < 0) layout.MaxRam = mem.Size() - 1;

  if (device.EepromFirst >= 0 && device.EepromLast >= device.EepromFirst)
    layout.EepromSize = device.EepromLast - device.EepromFirst + 1;
  for (const TLinkerBlock& b : blocks)
    if (b.Kind == "CODEPAGE" && b.Name == "eedata" && b.End - b.Start + 1 != layout.EepromSize)
      notes.push_back("the linker script's EEPROM holds " + std::to_string(b.End - b.Start + 1) +
                      " bytes, gpasm says " + std::to_string(layout.EepromSize));
  return BuildPages(device, blocks, layout, notes, error);
}

}  // namespace dedavi
