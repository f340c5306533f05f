/*
 * Builds the PIC18 layout from gpasm's facts, the device header and the linker script blocks.
 * BuildDeviceLayout18 first checks that data memory is whole 256-byte banks, then FindAccessBank
 * sets the two access-bank halves. General-purpose RAM is collected from unprotected access RAM
 * and "gpr" banks below the special-function part, minus unimplemented addresses. The top 16 bytes
 * of access RAM become the scratch registers, and the rest is cut into per-bank runs. Code pages,
 * vectors, EEPROM size and the debugger's ROM follow. The first failure returns false with
 * `error`; disagreements only add notes.
 */
#include <algorithm>
#include <set>

#include "link/DeviceLayout.h"

namespace dedavi {
namespace {

constexpr int32_t kBankSize = 256;
constexpr int32_t kStackSize = 16;
constexpr int32_t kHighVector = 0x08;
constexpr int32_t kLowVector = 0x18;
// An in-circuit-debugger build leaves the debugger's executive the top of program memory.
constexpr int32_t kIcdRomBytes = 512;

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The access bank as the linker script splits it: its RAM from address 0, its special-function
// part up to the last data address.
bool FindAccessBank(const std::vector<TLinkerBlock>& blocks, int32_t maxRam, TDeviceLayout& layout,
                    std::string& error) {
  // A later matching block overwrites an earlier one, so the last qualifying ACCESSBANK block of
  // each kind wins.
  for (const TLinkerBlock& b : blocks) {
    if (b.Kind != "ACCESSBANK") continue;
    if (!b.Protected && b.Start == 0 && b.End >= 0) layout.AccessLow = TRange(b.Start, b.End);
    if (b.Protected && b.End == maxRam && b.Start > 0) layout.AccessHigh = TRange(b.Start, b.End);
  }
  // Either half still at its default of -1 means no block matched it.
  if (layout.AccessLow.First < 0 || layout.AccessHigh.First < 0) {
    error = std::string("the linker script gives no access bank (no ACCESSBANK block for its ") +
            (layout.AccessLow.First < 0 ? "RAM" : "special-function registers") + ")";
    return false;
  }
  // Both halves together are one bank: the split offset is the same in both.
  if (layout.AccessLow.Last + 1 != layout.AccessHigh.First % kBankSize ||
      layout.AccessHigh.First / kBankSize != maxRam / kBankSize) {
    // Reached when the halves disagree. For example, RAM 0x000..0x05F with SFRs 0xF60..0xFFF and
    // maxRam 0xFFF passes: 0x5F + 1 = 0x60 = 0xF60 % 256, and 0xF60 / 256 = 15 = 0xFFF / 256.
    error = "the linker script's access bank " + Hex(layout.AccessLow.First, 3) + ".." +
            Hex(layout.AccessLow.Last, 3) + " and " + Hex(layout.AccessHigh.First, 3) + ".." +
            Hex(layout.AccessHigh.Last, 3) + " is not one bank split in two";
    return false;
  }
  return true;
}

}  // namespace

bool BuildDeviceLayout18(const TGpasmProcessor& device, const TDeviceHeader& header,
                         const std::vector<TLinkerBlock>& blocks, TDeviceLayout& layout,
                         std::vector<std::string>& notes, std::string& error) {
  layout = TDeviceLayout();
  const int32_t maxRam = header.MaxRam >= 0 ? header.MaxRam : device.MaxRam;
  // The header's maximum wins over gpasm's. A value like 0xFFF passes because (0xFFF + 1) % 256 =
  // 0. 0xFFE fails, and so does anything below 0xFF.
  if (device.BankSize != kBankSize || maxRam < kBankSize - 1 || (maxRam + 1) % kBankSize != 0) {
    error = "unexpected data memory (banks of " + std::to_string(device.BankSize) +
            " bytes up to " + Hex(maxRam, 3) + ")";
    return false;
  }
  layout.MaxRam = maxRam;
  for (int32_t first = 0; first <= maxRam; first += kBankSize)
    layout.Banks.emplace_back(first, first + kBankSize - 1);
  if (!FindAccessBank(blocks, maxRam, layout, error)) return false;
  if (device.AccessSplit >= 0 && device.AccessSplit != layout.AccessHigh.First % kBankSize)
    notes.push_back("gpasm puts the access split at " + Hex(device.AccessSplit, 2) +
                    ", the linker script at " + Hex(layout.AccessHigh.First % kBankSize, 2) +
                    "; the script is followed");

  std::set<int32_t> bad;
  for (const auto& [first, last] : header.BadRam) {
    layout.BadRam.emplace_back(first, last);
    // Bad ranges are clipped to 0..maxRam, so every entry of `bad` indexes `gpr` in bounds.
    for (int32_t a = std::max(first, 0); a <= std::min(last, maxRam); ++a) bad.insert(a);
  }

  // General-purpose RAM: the access RAM and the script's "gpr" banks, below the SFRs.
  std::vector<bool> gpr(static_cast<size_t>(maxRam + 1), false);
  auto take = [&](const TLinkerBlock& b) {
    // Clipping at AccessHigh.First - 1 keeps every address from the start of the special-function
    // part upward out of RAM, even inside a "gpr" block.
    for (int32_t a = std::max(b.Start, 0); a <= std::min(b.End, layout.AccessHigh.First - 1); ++a)
      if (!bad.count(a)) gpr[static_cast<size_t>(a)] = true;
  };
  for (const TLinkerBlock& b : blocks) {
    // Protected ACCESSBANK blocks and all other block kinds add no RAM. Only protected "gpr"
    // blocks are noted.
    if (b.Kind == "ACCESSBANK" && !b.Protected && b.Start == 0) take(b);
    else if (b.Kind == "DATABANK" && StartsWith(b.Name, "gpr") && !b.Protected) take(b);
    else if (b.Kind == "DATABANK" && StartsWith(b.Name, "gpr"))
      notes.push_back("data block " + b.Name + " " + Hex(b.Start, 3) + ".." + Hex(b.End, 3) +
                      " is reserved by the device and stays out of RAM");
  }

  // The scratch registers at the top of access RAM: every bank reaches them without BSR.
  layout.Stack = TRange(layout.AccessLow.Last - kStackSize + 1, layout.AccessLow.Last);
  // With fewer than 16 bytes of access RAM, Stack.First is negative and fails here. So does a
  // window holding a bad byte.
  for (int32_t a = layout.Stack.First; a <= layout.Stack.Last; ++a)
    if (a < 0 || !gpr[static_cast<size_t>(a)]) {
      error = "no 16 bytes of access RAM for the scratch registers";
      return false;
    }

  for (int32_t a = 0; a <= maxRam; ++a) {
    if (!gpr[static_cast<size_t>(a)] || layout.Stack.Contains(a)) continue;
    // The check on a % 256 starts a new run at each bank boundary. For example, 0x0FF and 0x100
    // land in different runs even though they are consecutive.
    if (!layout.Ram.empty() && layout.Ram.back().Last + 1 == a && a % kBankSize != 0)
      layout.Ram.back().Last = a;
    else
      layout.Ram.emplace_back(a, a);
  }

  for (const TLinkerBlock& b : blocks)
    if (b.Kind == "CODEPAGE" && !b.Protected) layout.Pages.emplace_back(b.Start, b.End);
  std::sort(layout.Pages.begin(), layout.Pages.end(),
            [](const TRange& x, const TRange& y) { return x.First < y.First; });
  if (layout.Pages.empty()) {
    error = "the linker script names no code page";
    return false;
  }
  // Page 0 must start at 0 and reach the low-priority vector at 0x18.
  if (layout.Pages[0].First > 0 || layout.Pages[0].Last < kLowVector) {
    error = "code page 0 does not hold the interrupt vectors";
    return false;
  }
  // The reset GOTO lies below the high-priority vector, where the linker places "interrupt".
  layout.InterruptVector = kHighVector;
  layout.LowInterruptVector = kLowVector;
  layout.Pages[0].First = kHighVector;
  // ProgramSize is in bytes, compared with one past the last page's final address.
  if (device.ProgramSize > 0 && layout.Pages.back().Last + 1 != device.ProgramSize)
    notes.push_back("the linker script's code ends at " + Hex(layout.Pages.back().Last, 4) +
                    ", gpasm counts " + std::to_string(device.ProgramSize) + " bytes");

  if (device.EepromFirst >= 0 && device.EepromLast >= device.EepromFirst)
    layout.EepromSize = device.EepromLast - device.EepromFirst + 1;
  // Any DEBUG directive sets aside the last 512 bytes of the last page. For example, a page
  // 0x0000..0x7FFF gives IcdStart 0x7E00. Pages of 512 bytes or less are left as they are.
  for (const TGpasmConfigWord& w : device.ConfigWords)
    for (const TGpasmDirective& d : w.Directives)
      if (d.Name == "DEBUG" && layout.Pages.back().Count() > kIcdRomBytes)
        layout.IcdStart = layout.Pages.back().Last + 1 - kIcdRomBytes;
  return true;
}

}  // namespace dedavi
