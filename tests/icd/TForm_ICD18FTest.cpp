// The PIC18F driver through the transport over the probe: the hardware-breakpoint packet and
// the run flags, RAM writes by bank, the RAM read with its context, return stack and
// special-function area, code and EEPROM pages, the doubled PC of the status.

#include <numeric>

#include "icd/IcdDriverFixture.h"
#include "icd/TForm_ICD18F.h"

namespace dedavi {
namespace {

using testing::Bytes;

// The constructor starts the driver with the default PIC18 entry, so every test begins with a
// started driver and an empty probe log.
class Pic18Driver : public testing::IcdDriverFixture<TForm_ICD18F> {
 protected:
  Pic18Driver() { Started(testing::Pic18Entry()); }
  static std::vector<uint8_t> Head(const std::vector<uint8_t>& p, size_t n) {
    return {p.begin(), p.begin() + std::min(n, p.size())};
  }
  // The twelve (value, register) pairs of the last hardware-breakpoint packet, as slots.
  std::array<THardwareSlot18F, 3> SentSlots() {
    // After a 5-byte header the packet holds 12 pairs with the value first, so item i of slot s
    // sits at byte 5 + 2 * (4s + i). For example, slot 1, item 2 is pair 6, byte 17.
    const auto p = probe.PacketsStartingWith({0x04, 0x00, 0x00, 0x90}).back();
    std::array<THardwareSlot18F, 3> slots{};
    for (size_t s = 0; s < 3; ++s)
      for (size_t i = 0; i < 4; ++i) slots[s][i] = p[5 + (s * 4 + i) * 2];
    return slots;
  }
};

TEST_F(Pic18Driver, HardwareBreakpointPacketAndRunFlags) {
  // A single breakpoint goes into slot A with flags 0x80. A second breakpoint, or a step, leaves
  // slot A reset and adds 0x04, and freeze adds 0x08, so 0x80 | 0x04 | 0x08 = 0x8C. Slot A's bytes
  // 0x23, 0x01 are 0x0246 halved, 0x0123, low byte first.
  struct Case {
    const char* name;
    std::vector<uint32_t> breakpoints;
    int mode;
    bool freeze;
    uint8_t flags;
    THardwareSlot18F slotA;
  } cases[] = {
      {"one breakpoint", {0x0246}, kIcdRun, false, 0x80, {0x00, 0x23, 0x01, 0x00}},
      {"one breakpoint, freeze", {0x0246}, kIcdRun, true, 0x88, {0x00, 0x23, 0x01, 0x00}},
      {"two breakpoints, one in hardware", {0x0246, 0x0300}, kIcdRun, false, 0x84, kHardwareSlotReset},
      {"two breakpoints, freeze", {0x0246, 0x0300}, kIcdRun, true, 0x8C, kHardwareSlotReset},
      {"step", {0x0246}, kIcdStep, false, 0x84, kHardwareSlotReset},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tables->ClearBreakpoints();
    for (uint32_t a : c.breakpoints) tables->AddBreakpoint(a);
    driver->PeripheralFreeze = c.freeze;
    // Clearing the traffic log leaves t holding only this run's four transfers.
    probe.Traffic.clear();
    driver->RequestRun(c.mode, 0x1FFFFE);
    EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), 0));
    const auto& t = probe.Traffic;
    ASSERT_EQ(t.size(), 4u);  // slots, pipe mark, block, run
    EXPECT_EQ(Head(t[0], 5), Bytes({0x04, 0x00, 0x00, 0x90, 4}));
    EXPECT_EQ(Head(t[3], 4), Bytes({0x04, 0x00, 0x00, c.flags}));
    EXPECT_EQ(SentSlots()[0], c.slotA);
  }
}

TEST_F(Pic18Driver, SlotRegistersAndRunPacketLayout) {
  auto entry = testing::Pic18Entry();
  entry.NumHWBP = 3;
  driver->SelectDevice(entry);
  for (uint32_t a : {0x0100u, 0x0200u, 0x0300u, 0x0400u}) tables->AddBreakpoint(a);
  driver->RequestRun(kIcdRun, 0x1FFFFE);
  PollForMessage();
  // With four breakpoints and three slots the driver single-steps, and every slot gets the same
  // value bytes. Each slot's four registers are consecutive, and the slots step down by five:
  // 0xB6, 0xB1, 0xAD.
  EXPECT_EQ(Head(probe.PacketsStartingWith({0x04, 0x00, 0x00, 0x90}).back(), 29),
            Bytes({0x04, 0x00, 0x00, 0x90, 12,
                   0x00, 0xB6, 0xFF, 0xB7, 0xFF, 0xB8, 0x0F, 0xB9,  // 4 > 3: single step
                   0x00, 0xB1, 0xFF, 0xB2, 0xFF, 0xB3, 0x0F, 0xB4,
                   0x00, 0xAD, 0xFF, 0xAE, 0xFF, 0xAF, 0x0F, 0xB0}));

  tables->ClearBreakpoints();
  for (uint32_t a : {0x0100u, 0x0200u, 0x0300u}) tables->AddBreakpoint(a);
  tables->AddCallReturn(0x0500);
  driver->RequestStep(kIcdStepOverCall, 0x0504);
  PollForMessage();
  // The step is sent before the run, so the same tables produce both packets.
  EXPECT_EQ(SentSlots()[0], kHardwareSlotReset);  // stepping: no hardware breakpoints
  driver->RequestRun(kIcdRun, 0x0504);
  PollForMessage();
  // 0x100, 0x200 and 0x300 as word addresses are 0x80, 0x100 and 0x180. Those show low byte first
  // in bytes 1 and 2 of each slot.
  EXPECT_EQ(SentSlots(), (std::array<THardwareSlot18F, 3>{THardwareSlot18F{0x00, 0x80, 0x00, 0x00},
                                                          {0x00, 0x00, 0x01, 0x10},
                                                          {0x00, 0x80, 0x01, 0x10}}));
  // The checksum covers the link-table block, and both run packets end with it, low byte first.
  const uint16_t sum = TIcdLinkTables::Checksum(tables->Block());
  // The stop address as a word address.
  EXPECT_EQ(Head(probe.PacketsStartingWith({0x04, 0x00, 0x00, 0x80}).back(), 13),
            Bytes({0x04, 0x00, 0x00, 0x80, 3, 1, 1, 3, 0x82, 0x02, 0x00, sum & 0xFF, sum >> 8}));
  // The stop address 0x0504 halved is 0x0282, which is sent as 0x82, 0x02, 0x00. The 0x06 packet
  // repeats that address and the checksum.
  EXPECT_EQ(Head(probe.PacketsStartingWith({0x06}).back(), 12),
            Bytes({0x06, 0x06, 0x84, 3, 1, 8, 3, 0x82, 0x02, 0x00, sum & 0xFF, sum >> 8}));
}

// File-register breakpoints in records 0 and 2 fill slots 0 and 2, and record 1 leaves slot 1
// reset. Slot byte 2 is the low byte 0xA5 of FileAddress 0x2A5.
TEST_F(Pic18Driver, AdvancedBreakpointsFillTheSlots) {
  auto entry = testing::Pic18Entry();
  entry.NumHWBP = 3;
  driver->SelectDevice(entry);
  tables->AddBreakpoint(0x0100);
  driver->AdvancedBreakpoints = true;
  TAdvancedBreakpoint18F b;
  b.Enabled = b.FileRegister = b.WriteAccess = true;
  b.FileAddress = 0x2A5;
  driver->Advanced.Breakpoints[0] = b;
  driver->Advanced.Breakpoints[2] = b;
  probe.Traffic.clear();
  driver->RequestRun(kIcdRun, 0x1FFFFE);
  PollForMessage();
  EXPECT_EQ(SentSlots(), (std::array<THardwareSlot18F, 3>{THardwareSlot18F{0x00, 0x00, 0xA5, 0xC2},
                                                          kHardwareSlotReset,
                                                          {0x00, 0x00, 0xA5, 0xD2}}));
  // With advanced breakpoints on, the block sent third is all zeros, even though 0x0100 is in the
  // table.
  EXPECT_EQ(probe.Traffic[2], std::vector<uint8_t>(256, 0));
  EXPECT_EQ(Head(probe.Traffic[3], 8), Bytes({0x04, 0x00, 0x00, 0x88, 0, 0, 1, 3}));
  // Selecting a device resets the record.
  driver->SelectDevice(entry);
  EXPECT_FALSE(driver->Advanced.Breakpoints[0].Enabled);
}

// The RAM mirror is written in 128-byte blocks, and blocks in banks the device lacks are never
// sent.
TEST_F(Pic18Driver, RamWriteSkipsBanksTheDeviceLacks) {
  driver->WriteRam(0x050, 1);  // bank 0, block 0
  driver->WriteRam(0x700, 2);  // bank 7: the device has six banks
  driver->WriteRam(0xF85, 3);  // bank 15, block 31
  driver->SetEepromAt(0x305, 0x42);
  driver->RequestRun(kIcdRun, 0x1FFFFE);
  PollForMessage();
  const auto writes = probe.PacketsStartingWith({0x04, 0x00});
  std::vector<std::vector<uint8_t>> addresses;
  // RAM write packets begin 0x04, 0x00 and have a fourth byte with high nibble 4, whose low nibble
  // is the bank (0x40, 0x4F). The third byte is the block's offset in its bank: 0x00 for 0x050,
  // and 0x80 for 0xF85, since 0xF85 falls in the block that starts at 0xF80.
  for (const auto& p : probe.Packets)
    if (p[0] == 0x04 && p[1] == 0x00 && (p[3] & 0xF0) == 0x40) addresses.push_back(Head(p, 4));
  EXPECT_EQ(addresses, (std::vector<std::vector<uint8_t>>{Bytes({0x04, 0x00, 0x00, 0x40}),
                                                         Bytes({0x04, 0x00, 0x80, 0x4F})}));
  // The EEPROM byte goes out first, and its third byte is the low byte 0x05 of address 0x305.
  EXPECT_EQ(Head(probe.Packets[0], 4), Bytes({0x04, 0x42, 0x05, 0x63}));
  // Bank 7 is never sent, so it stays dirty; 0xF85 was sent and is now clean.
  EXPECT_TRUE(driver->Ram().Dirty(0x700));
  EXPECT_FALSE(driver->Ram().Dirty(0xF85));
}

TEST_F(Pic18Driver, RamReadPlacesContextAndPcl) {
  // The two bytes are read low byte first, 0xF5F0, and masking to 12 bits gives 0x5F0.
  probe.Replies[{0x04, 0x00, 0x00, 0x10}] = {{0}, {0xF0, 0xF5}};  // 0x5F0 in the low 12 bits
  std::vector<uint8_t> page5(256, 0x55), page0(256), sfr(256);
  // Page 5 holds seven context bytes at 0x5F0..0x5F6, distinct from the 0x55 filler.
  for (int i = 0; i < 7; ++i) page5[0xF0 + i] = uint8_t(0xC0 + i);
  std::iota(page0.begin(), page0.end(), 0);
  std::iota(sfr.begin(), sfr.end(), 0);
  probe.Replies[{0x04, 0x00, 0x00, 0x35}] = {{0}, page5};
  probe.Replies[{0x04, 0x00, 0x00, 0x30}] = {{0}, page0};
  probe.Replies[{0x04, 0x00, 0x00, 0x3F}] = {{0}, sfr};
  std::vector<uint8_t> stack(94, 0);
  stack[3] = 0x34, stack[4] = 0x12, stack[5] = 0x00;  // entry 2
  stack[93] = 2;
  probe.Replies[{0x04, 0x00, 0x00, 0x20}] = {{0}, stack};

  driver->RequestReadRam(0x000, 0x0FF, true);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRamRead), 0));
  std::vector<uint8_t> order;
  for (const auto& p : probe.Packets) order.push_back(p[3]);
  // The context page is read right after its pointer, before the stack. Page reads use 0x30 plus
  // the page number, and 0x3F for the 0xF00 page.
  EXPECT_EQ(order, Bytes({0x10, 0x35, 0x20, 0x30, 0x3F}));

  EXPECT_EQ(driver->ReadRam(0x42), 0x42);
  // 0x5F8 comes from the same page read as the context, though it lies past the seven context
  // bytes.
  EXPECT_EQ(driver->ReadRam(0x5F8), 0x55);  // the context, read with its page
  EXPECT_EQ(driver->ReadRam(0x5EF), 0);     // the rest of that page is outside the range
  EXPECT_EQ(driver->ReadRam(0xF7F), 0);  // below the special-function area
  // The special-function reply is 0, 1, 2 and so on, so the byte at index 0x80 shows up at 0xF80.
  EXPECT_EQ(driver->ReadRam(0xF80), 0x80);
  // Context bytes 0..6 land on these registers in order, replacing the special-function page
  // values, in both the checked view and the raw mirror.
  const uint32_t registers[] = {0xFE8, 0xFD8, 0xFE0, 0xFE9, 0xFEA, 0xFFA, 0xFFB};
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(driver->ReadRam(registers[i]), 0xC0 + i);
    EXPECT_EQ(driver->Ram().Raw(registers[i]), 0xC0 + i);
  }
  // Unlike the PIC18FJ stack, entry 2 is read low byte first, 0x001234. PCL gets its low byte
  // 0x34.
  EXPECT_EQ(driver->ReadRam(TForm_ICD18F::kPcl), 0x34);
  EXPECT_EQ(driver->ReturnStack()[2], 0x1234u);
}

// Both edges of the gap are checked: 0x9FF/0xA00 below it and 0xF7F/0xF80 above it.
TEST(Pic18Mirror, MissingBanksAreUnimplemented) {
  auto entry = testing::Pic18Entry();
  entry.UnusedBankMask = 0xFFC0;  // six trailing zeros: banks 10..15 below the SFRs are absent
  testing::IcdRig<TForm_ICD18F> rig;
  rig.Started(entry);
  const TIcdRamMirror& ram = rig.driver->Ram();
  EXPECT_EQ(ram.Access(0x9FF), TIcdRamMirror::kReadable);
  EXPECT_EQ(ram.Access(0xA00), TIcdRamMirror::kUnimplemented);
  EXPECT_EQ(ram.Access(0xF7F), TIcdRamMirror::kUnimplemented);
  EXPECT_EQ(ram.Access(0xF80), TIcdRamMirror::kReadable);
}

// 0x10180..0x10200 touches two 256-byte pages, keyed by the middle address byte 0x01 and 0x02.
// Whole pages are stored, so 0x10105 reads 0x05 and 0x102FF reads 0xFF.
TEST_F(Pic18Driver, CodeAndEepromPages) {
  std::vector<uint8_t> page(256);
  std::iota(page.begin(), page.end(), 0);
  probe.Replies[{0x04, 0x00, 0x01, 0x71}] = {{0}, page};
  probe.Replies[{0x04, 0x00, 0x02, 0x71}] = {{0}, page};
  driver->RequestReadCode(0x10180, 0x10200);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgCodeRead), 0));
  EXPECT_EQ(probe.Packets.size(), 2u);
  EXPECT_EQ(driver->CodeAt(0x10105), 0x05);
  EXPECT_EQ(driver->CodeAt(0x102FF), 0xFF);

  probe.Packets.clear();
  driver->RequestReadEeprom(0, 0x2FF);  // three pages from page 0
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgEepromRead), 0));
  std::vector<uint8_t> regions;
  for (const auto& p : probe.Packets) regions.push_back(p[3]);
  // EEPROM pages are requested as 0x50 plus the page number.
  EXPECT_EQ(regions, Bytes({0x50, 0x51, 0x52}));
}

TEST_F(Pic18Driver, StatusPcIsDoubled) {
  driver->RequestRun(kIcdRun, 0x1FFFFE);
  PollForMessage();
  // Bytes 2..4, low byte first, give 0x010080, which is doubled to 0x020100.
  probe.Replies[{0x05}] = {{0}, {0x02, 0x00, 0x80, 0x00, 0x01}};
  driver->Poll();
  // The halted PC is also reported to the pcs listener once, along with a single halted post.
  EXPECT_EQ(driver->HaltedPc(), 0x20100u);
  EXPECT_EQ(pcs, std::vector<uint32_t>{0x20100});
  EXPECT_EQ(posts, (std::vector<std::pair<int, int>>{{kIcdMsgHalted, 0}}));
}

}  // namespace
}  // namespace dedavi
