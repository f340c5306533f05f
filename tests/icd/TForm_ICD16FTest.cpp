// The PIC16F driver through the transport over the probe: run and step packets with their
// flags byte and breakpoint block, RAM and EEPROM writes, reads with progress and abort, the
// poll's order and its halt detection.

#include <numeric>

#include "icd/IcdDriverFixture.h"
#include "icd/TForm_ICD16F.h"

namespace dedavi {
namespace {

using testing::Bytes;

class Pic16Driver : public testing::IcdDriverFixture<TForm_ICD16F> {
 protected:
  // Every test starts from a driver set up with the PIC16 device entry.
  Pic16Driver() { Started(testing::Pic16Entry()); }

  // The command without its space padding, cut to `n` bytes.
  static std::vector<uint8_t> Head(const std::vector<uint8_t>& p, size_t n) {
    // The cut is clamped to the packet's size, so short packets are not overrun.
    return {p.begin(), p.begin() + std::min(n, p.size())};
  }
  // Gives the latest packet with this leading code, or an empty one when none was sent.
  std::vector<uint8_t> LastRunPacket(uint8_t code) {
    auto found = probe.PacketsStartingWith({code});
    return found.empty() ? std::vector<uint8_t>{} : found.back();
  }
};

TEST_F(Pic16Driver, RunFlagsByte) {
  // The run packet carries one breakpoint in its bytes 1 and 2: the low 8 bits in byte 1 and the
  // high bits in byte 2, with 0x40 added for freeze. For example, 0x1ABC gives 0xBC and 0x1A. Byte
  // 2 gets 0x20 with the address cleared when a single hardware breakpoint cannot serve, that is,
  // for two or more breakpoints or any step mode.
  struct Case {
    const char* name;
    std::vector<uint32_t> breakpoints;
    int mode;
    bool freeze;
    uint8_t flags, low;
  } cases[] = {
      {"single breakpoint", {0x0123}, kIcdRun, false, 0x01, 0x23},
      {"high address bits", {0x1ABC}, kIcdRun, false, 0x1A, 0xBC},
      {"breakpoint with freeze", {0x0123}, kIcdRun, true, 0x41, 0x23},
      {"no breakpoint, freeze", {}, kIcdRun, true, 0x40, 0x00},
      {"no breakpoint", {}, kIcdRun, false, 0x00, 0x00},
      {"more breakpoints than the hardware has", {0x10, 0x20}, kIcdRun, false, 0x20, 0x00},
      {"step", {0x0123}, kIcdStep, false, 0x20, 0x00},
      {"step in range, freeze", {0x0123}, kIcdStepRange, true, 0x60, 0x00},
      {"step over a call", {}, kIcdStepOverCall, false, 0x20, 0x00},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The tables outlive each case, so earlier breakpoints would leak into the next one.
    tables->ClearBreakpoints();
    for (uint32_t a : c.breakpoints) tables->AddBreakpoint(a);
    driver->PeripheralFreeze = c.freeze;
    driver->RequestRun(c.mode, 0x1FFF);
    EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), 0));
    const auto run = LastRunPacket(0x04);
    ASSERT_GE(run.size(), 3u);
    EXPECT_EQ(run[2], c.flags);
    EXPECT_EQ(run[1], c.low);
  }
}

TEST_F(Pic16Driver, RunSendsTheBlockThenThePacket) {
  tables->AddBreakpoint(0x0123);
  tables->AddBreakpoint(0x0456);
  tables->AddCallReturn(0x0050);
  driver->RequestRun(kIcdStepOverCall, 0x0051);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), 0));
  EXPECT_TRUE(driver->IsRunning());

  const auto block = tables->Block();
  const uint16_t sum = TIcdLinkTables::Checksum(block);
  // Two breakpoints and one call return make the packet carry flags 0x20, counts 2 and 1, the
  // address 0x0051 low byte first, and the block's checksum low byte first.
  ASSERT_EQ(probe.Traffic.size(), 3u);  // pipe mark, block, packet
  EXPECT_TRUE(probe.Traffic[0].empty());
  EXPECT_EQ(probe.Traffic[1], std::vector<uint8_t>(block.begin(), block.end()));
  EXPECT_EQ(Head(probe.Traffic[2], 11), Bytes({0x04, 0x00, 0x20, 0x80, 2, 1, 8, 0x51, 0x00,
                                               sum & 0xFF, sum >> 8}));

  // The step that follows a start has its own packet.
  probe.Traffic.clear();
  tables->ClearBreakpoints();
  tables->AddBreakpoint(0x0123);
  driver->RequestStep(kIcdRun, 0x1FFF);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgStepDone), 0));
  const uint16_t sum2 = TIcdLinkTables::Checksum(tables->Block());
  // A step after a start uses code 0x06. It carries the breakpoint 0x0123 and the address 0x1FFF
  // low byte first, the new block's checksum, and a final 0x20.
  EXPECT_EQ(Head(probe.Traffic.back(), 12),
            Bytes({0x06, 0x07, 0x23, 0x01, 1, 1, 1, 0xFF, 0x1F, sum2 & 0xFF, sum2 >> 8, 0x20}));
}

TEST_F(Pic16Driver, AdvancedBreakpointRunSendsNoTables) {
  tables->AddBreakpoint(0x0123);
  tables->AddCallReturn(0x0050);
  driver->AdvancedBreakpoints = true;
  driver->PeripheralFreeze = true;
  // With advanced breakpoints the block is all zeros and the counts are 0. A disabled breakpoint
  // sends all ones (0xFF, 0x1F) plus freeze, giving 0x5F. Address 0x0ABC sends 0xBC and 0x0A|0x40,
  // giving 0x4A.
  for (auto [enabled, flags, low] : {std::tuple{false, 0x5F, 0xFF}, std::tuple{true, 0x4A, 0xBC}}) {
    driver->AdvancedBreakpoint = {enabled, 0x0ABC};
    probe.Traffic.clear();
    driver->RequestRun(kIcdRun, 0x1FFF);
    EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), 0));
    ASSERT_EQ(probe.Traffic.size(), 3u);
    EXPECT_EQ(probe.Traffic[1], std::vector<uint8_t>(256, 0));
    EXPECT_EQ(Head(probe.Traffic[2], 11),
              Bytes({0x04, low, flags, 0x80, 0, 0, 1, 0xFF, 0x1F, 0, 0}));
  }
}

TEST_F(Pic16Driver, RefusedRunLeavesTheChipHalted) {
  // A status byte of 1 in the reply refuses the run: the result is -7 and the driver does not
  // count the chip as running.
  probe.Replies[{0x04}] = {{1}, {}};
  driver->RequestRun(kIcdRun, 0x1FFF);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), -7));
  EXPECT_FALSE(driver->IsRunning());
  // A unit that stops answering: the transfer fails, the run does too.
  probe.FailingFunctions.insert(0x81B);
  driver->RequestStep(kIcdStep, 0x1FFF);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgStepDone), -7));
}

TEST_F(Pic16Driver, DirtyRamAndEepromGoOutBeforeTheRun) {
  // Everything owed goes out before the breakpoint block. The EEPROM byte comes first as 0x04,
  // value, address, 0x60; then each RAM block holding dirty bytes is sent, each after an empty
  // mark entry. Blocks 1 and 2 have nothing owed and are skipped.
  driver->WriteRam(0x20, 0x11);
  driver->WriteRam(0x27, 0x22);
  driver->WriteRam(0x1B0, 0x33);  // bank 3: the fourth block
  driver->WriteRam(3, 0x1C);      // STATUS: its context copy at 0 (no context read yet)
  driver->SetEepromAt(0x05, 0x42);
  driver->RequestRun(kIcdRun, 0x1FFF);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), 0));

  const auto& t = probe.Traffic;
  ASSERT_GE(t.size(), 9u);
  EXPECT_EQ(Head(t[0], 4), Bytes({0x04, 0x42, 0x05, 0x60}));

  // Block 0: group 0 holds the context copy (address 0), group 4 addresses 0x20..0x27.
  std::vector<uint8_t> block0(256, 0);
  block0[0] = 0x01;
  block0[1] = 0x1C;
  block0[36] = 0x81;
  block0[37] = 0x11;
  block0[44] = 0x22;
  EXPECT_EQ(t[2], block0);
  // The block's checksum is its byte sum cut to 16 bits, sent low byte first.
  const uint16_t sum0 = uint16_t(std::accumulate(block0.begin(), block0.end(), 0));
  EXPECT_EQ(Head(t[3], 6), Bytes({0x04, 0x00, 0x00, 0x40, sum0 & 0xFF, sum0 >> 8}));

  std::vector<uint8_t> block3(256, 0);
  block3[6 * 9] = 0x01;  // 0x1B0 is group 6 of the block from 0x180
  block3[6 * 9 + 1] = 0x33;
  EXPECT_EQ(t[5], block3);
  EXPECT_EQ(Head(t[6], 4), Bytes({0x04, 0x00, 0x80, 0x41}));
  EXPECT_EQ(t[8].size(), 256u);  // then the breakpoint block
  EXPECT_EQ(t.size(), 10u);      // and the run packet

  // Sending clears every dirty mark, so a second run carries only the mark, the block and the
  // packet.
  EXPECT_FALSE(driver->Ram().AnyDirty(0, 512));
  EXPECT_FALSE(driver->EepromDirty(5));
  probe.Traffic.clear();
  driver->RequestRun(kIcdRun, 0x1FFF);
  PollForMessage();
  EXPECT_EQ(probe.Traffic.size(), 3u);  // nothing owed any more
}

// A context at 0x1E0..0x1E2 holding STATUS 0x1C, FSR 0xA0, PCLATH 0x08; W 0x99.
class Pic16Read : public Pic16Driver {
 protected:
  Pic16Read() {
    // The context reply gives W and then the context address 0x1E0, low byte first. Page 0x30
    // covers RAM 0..0xFF and page 0x31 covers 0x100..0x1FF. Byte i of page 1 is 0x80+i, wrapping,
    // except for the context bytes at 0xE0..0xE2.
    probe.Replies[{0x04, 0x00, 0x00, 0x10}] = {{0}, {0x99, 0xE0, 0x01}};
    std::vector<uint8_t> page0(256), page1(256);
    for (int i = 0; i < 256; ++i) page0[i] = uint8_t(i), page1[i] = uint8_t(0x80 + i);
    page1[0xE0] = 0x1C, page1[0xE1] = 0xA0, page1[0xE2] = 0x08;
    probe.Replies[{0x04, 0x00, 0x00, 0x30}] = {{0}, page0};
    probe.Replies[{0x04, 0x00, 0x00, 0x31}] = {{0}, page1};
  }
};

TEST_F(Pic16Read, RamReadFillsTheMirrorAndTheContextCopies) {
  driver->RequestReadRam(0, 511, false);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRamRead), 0));
  EXPECT_EQ(driver->ReadRam(0x20), 0x20);
  // 0x130 is byte 0x30 of page 1, so 0x80 + 0x30 = 0xB0.
  EXPECT_EQ(driver->ReadRam(0x130), 0x80 + 0x30);
  EXPECT_EQ(driver->ReadRam(0x105), 0);  // unimplemented
  // STATUS, FSR and PCLATH in every bank read from the context copies at 0x1E0..0x1E2, not from
  // the page data.
  for (uint32_t bank : {0u, 0x80u, 0x100u, 0x180u}) {
    EXPECT_EQ(driver->ReadRam(bank + 3), 0x1C);
    EXPECT_EQ(driver->ReadRam(bank + 4), 0xA0);
    EXPECT_EQ(driver->ReadRam(bank + 10), 0x08);
  }
  EXPECT_EQ(driver->Ram().Raw(0x83), 0x1C);  // the banks' own copies too
  // 0x7F reads the W value from the context reply instead of page 0's own 0x7F.
  EXPECT_EQ(driver->ReadRam(0x7F), 0x99);
  EXPECT_FALSE(driver->Ram().AnyDirty(0, 512));

  // A write to STATUS goes to the context copy, which the next run carries to the chip.
  driver->WriteRam(0x83, 0x18);
  // The write goes to the context copy and marks it dirty, while the bank's raw byte keeps the
  // chip's value.
  EXPECT_EQ(driver->Ram().Raw(0x1E0), 0x18);
  EXPECT_EQ(driver->Ram().Raw(3), 0x1C);
  EXPECT_TRUE(driver->Ram().Dirty(0x1E0));
}

TEST_F(Pic16Read, RamReadCopiesOnlyTheRequestedRange) {
  // Only page 0 is fetched, and only 0x20..0x2F is copied from it; its neighbours stay 0.
  driver->RequestReadRam(0x20, 0x2F, false);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRamRead), 0));
  EXPECT_EQ(probe.PacketsStartingWith({0x04, 0x00, 0x00, 0x31}).size(), 0u);
  EXPECT_EQ(driver->ReadRam(0x2F), 0x2F);
  EXPECT_EQ(driver->ReadRam(0x30), 0);
  EXPECT_EQ(driver->ReadRam(0x1F), 0);
}

TEST_F(Pic16Read, FailedTransferLeavesTheMirror) {
  probe.Replies[{0x04, 0x00, 0x00, 0x31}] = {{0}, {}};  // page 1 never arrives
  // Page 1's request is answered empty and then function 0x81A starts failing, so the read ends at
  // -7. Page 0's data is kept and a transport error is reported.
  onEvents = [&] {
    if (!probe.PacketsStartingWith({0x04, 0x00, 0x00, 0x31}).empty()) probe.FailingFunctions.insert(0x81A);
  };
  driver->RequestReadRam(0, 511, false);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRamRead), -7));
  EXPECT_EQ(driver->ReadRam(0x20), 0x20);  // page 0 arrived
  EXPECT_EQ(driver->ReadRam(0x130), 0);    // page 1 did not
  EXPECT_FALSE(transportErrors.empty());
}

TEST_F(Pic16Read, ReadsRefusedWhileRunningOrStopped) {
  driver->RequestRun(kIcdRun, 0x1FFF);
  PollForMessage();
  driver->RequestReadRam(0, 511, false);
  // A read while running is refused with -2; after a stop the result is -1.
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRamRead), -2));
  driver->RequestStop();
  PollForMessage();
  driver->RequestReadEeprom(0, 255);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgEepromRead), -1));
}

TEST_F(Pic16Driver, CodeReadStopsAtAStopRequest) {
  std::vector<uint8_t> page(256);
  for (int i = 0; i < 128; ++i) page[2 * i] = 0x30, page[2 * i + 1] = uint8_t(i);  // MOVLW i
  // Each code word is built high byte first, so bytes 0x30, 0x05 give 0x3005. Page p holds words
  // p*0x80..p*0x80+0x7F.
  for (uint8_t p = 0; p < 4; ++p) probe.Replies[{0x04, p, 0x00, 0x70}] = {{0}, page};
  std::vector<int> progress;
  onEvents = [&] {
    progress.push_back(driver->Progress());
    // The stop arrives once two pages are requested. The read ends with result 0 after page 2, and
    // page 3 keeps 0x3FFF.
    if (probe.PacketsStartingWith({0x04}).size() == 2) driver->RequestStop();
  };
  driver->RequestReadCode(0x80, 0x1FF);  // pages 1, 2, 3
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgCodeRead), 0));
  EXPECT_EQ(probe.PacketsStartingWith({0x04}).size(), 2u);
  EXPECT_EQ(Head(probe.Packets[0], 4), Bytes({0x04, 0x01, 0x00, 0x70}));
  EXPECT_EQ(Head(probe.Packets[1], 4), Bytes({0x04, 0x02, 0x00, 0x70}));
  EXPECT_EQ(driver->CodeAt(0x85), 0x3005);
  EXPECT_EQ(driver->CodeAt(0x105), 0x3005);
  EXPECT_EQ(driver->CodeAt(0x185), 0x3FFF);  // never read
  EXPECT_EQ(driver->CodeAt(0x05), 0x3FFF);
  // Progress passed 33 after one page of three.
  EXPECT_NE(std::find(progress.begin(), progress.end(), 33), progress.end());
  EXPECT_EQ(driver->Progress(), 0);  // reset when done
  onEvents = nullptr;
  // The stop itself is reported after the read it cut short.
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgStopDone), 0));
}

TEST_F(Pic16Driver, EepromReadFetchesOncePerPiece) {
  std::vector<uint8_t> data(256);
  std::iota(data.begin(), data.end(), 0);
  probe.Replies[{0x04, 0x00, 0x00, 0x50}] = {{0}, data};
  // The 128 bytes from 0x40 cost two packets of the same command. The bytes outside the range keep
  // 0xFF, and each address gets the data byte of its own offset.
  driver->RequestReadEeprom(0x40, 0xBF);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgEepromRead), 0));
  EXPECT_EQ(probe.PacketsStartingWith({0x04, 0x00, 0x00, 0x50}).size(), 2u);
  EXPECT_EQ(driver->EepromAt(0x40), 0x40);
  EXPECT_EQ(driver->EepromAt(0xBF), 0xBF);
  EXPECT_EQ(driver->EepromAt(0x3F), 0xFF);
  EXPECT_EQ(driver->EepromAt(0xC0), 0xFF);
}

TEST_F(Pic16Driver, PollCarriesOutRequestsInOrder) {
  // Runs and steps refused, so the reads find the chip halted.
  probe.Replies[{0x04}] = {{1}, {}};
  probe.Replies[{0x06}] = {{1}, {}};
  driver->RequestReadEeprom(0, 63);
  driver->RequestReadCode(0, 127);
  driver->RequestReadRam(0, 255, false);
  driver->RequestStep(kIcdStep, 0x1FFF);
  driver->RequestHalt();
  driver->RequestRun(kIcdRun, 0x1FFF);
  std::vector<std::pair<int, int>> order;
  for (int i = 0; i < 6; ++i) order.push_back(PollForMessage());
  EXPECT_EQ(order, (std::vector<std::pair<int, int>>{{kIcdMsgRunDone, -7},
                                                      {kIcdMsgHaltDone, 0},
                                                      {kIcdMsgStepDone, -7},
                                                      {kIcdMsgRamRead, 0},
                                                      {kIcdMsgCodeRead, 0},
                                                      {kIcdMsgEepromRead, 0}}));
  // A stop goes before anything else pending.
  driver->RequestReadRam(0, 255, false);
  // The stop is served before the pending read, which is then refused with -1.
  driver->RequestStop();
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgStopDone), 0));
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRamRead), -1));
}

TEST_F(Pic16Driver, PollIsNotReenteredFromATransfer) {
  driver->RequestReadRam(0, 511, false);
  driver->RequestHalt();
  int nested = 0;
  // A Poll entered from a transfer's event handler does nothing. The outer poll serves only the
  // halt, and the RAM read waits for the next poll.
  onEvents = [&] {
    ++nested;
    driver->Poll();
  };
  driver->Poll();
  onEvents = nullptr;
  EXPECT_GT(nested, 0);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].first, kIcdMsgHaltDone);
  posts.clear();
  EXPECT_EQ(PollForMessage().first, kIcdMsgRamRead);
}

TEST_F(Pic16Driver, StatusPollFindsTheHalt) {
  driver->Poll();
  // A halted chip is not asked for status.
  EXPECT_TRUE(probe.Packets.empty());  // halted: no status to ask for
  driver->RequestRun(kIcdRun, 0x1FFF);
  PollForMessage();
  probe.Packets.clear();

  // Each running poll sends a status request (0x05). This reply keeps the chip running, and the
  // run address is reported once.
  probe.Replies[{0x05}] = {{0}, {0x00, 0x21, 0x00, 0x00}};
  driver->Poll();
  driver->Poll();
  EXPECT_EQ(probe.PacketsStartingWith({0x05}).size(), 2u);
  EXPECT_EQ(pcs, std::vector<uint32_t>{0x1FFF});  // told once, while running
  EXPECT_TRUE(posts.empty());

  // This reply ends the run with the address 0x0123 from its last two bytes, low byte first. It
  // posts Halted once, and the following poll sends no more status requests.
  probe.Replies[{0x05}] = {{0}, {0x02, 0x00, 0x23, 0x01}};
  driver->Poll();
  EXPECT_EQ(pcs, (std::vector<uint32_t>{0x1FFF, 0x0123}));
  EXPECT_EQ(posts, (std::vector<std::pair<int, int>>{{kIcdMsgHalted, 0}}));
  EXPECT_FALSE(driver->IsRunning());
  EXPECT_EQ(driver->HaltedPc(), 0x0123u);
  driver->Poll();
  EXPECT_EQ(probe.PacketsStartingWith({0x05}).size(), 3u);
}

}  // namespace
}  // namespace dedavi
