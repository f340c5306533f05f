// The PIC18FJ driver: its start checks (state byte, clock count), the run sequence through the
// debug-register image, and step out.

#include "icd/IcdDriverFixture.h"
#include "icd/TForm_ICD18FJ.h"

namespace dedavi {
namespace {

using testing::Bytes;

// The constructor scripts probe replies that let Start succeed, and sets up entry as a PIC18
// record with Family "18FJ" and five hardware breakpoints, which each test selects itself.
class Pic18JDriver : public testing::IcdDriverFixture<TForm_ICD18FJ> {
 protected:
  Pic18JDriver() {
    probe.InfoText = probe.Name = "Harken18 prog";
    probe.Version = 0x0107090F;
    // The reply to 0x10 carries the four bytes of probe.Version, most significant first, so the
    // reported version matches the one the probe names.
    probe.Replies[{0x10}] = {{4}, {0x01, 0x07, 0x09, 0x0F}};
    // The failing start cases below swap this state reply for {0, 0}, so in those cases only the
    // clock-count reply decides the result.
    probe.Replies[{0x04, 0x0F}] = {{0, 3}, {}};
    // The count is read from bytes 2..5, low byte first: 0x40, 0x42, 0x0F, 0x00 gives 0x000F4240.
    probe.Replies[{0x04, 0x00}] = {{0, 0, 0x40, 0x42, 0x0F, 0x00}, {}};  // clock count 1000000
    entry = testing::Pic18Entry();
    entry.Family = "18FJ";
    entry.NumHWBP = 5;
  }
  // Returns the first n bytes of p, or all of p when p is shorter, so prefix checks never read
  // past a short packet.
  static std::vector<uint8_t> Head(const std::vector<uint8_t>& p, size_t n) {
    return {p.begin(), p.begin() + std::min(n, p.size())};
  }
  ADEVchipData entry;
};

// A good start enables step out. Each failing start must return the code, leave the transport
// closed, keep step out off and send a packet beginning 0x01, 0x02 as its last packet.
TEST_F(Pic18JDriver, StartChecks) {
  driver->SelectDevice(entry);
  ASSERT_EQ(driver->Start(), 0);
  EXPECT_TRUE(driver->CanStepOut());
  // The cases below each build their own rig, so the fixture's transport is closed first.
  transport->CloseDevice();

  struct Case {
    const char* name;
    std::vector<uint8_t> clockStatus;
    int result;
  } cases[] = {{"clock count 0", {0, 0, 0, 0, 0, 0}, -8}, {"error byte", {0, 1, 1, 0, 0, 0}, -8}};
  // In the "error byte" row the count bytes 2..5 read as 1, not 0, so that row's -8 comes only
  // from the nonzero byte 1.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh rig per case keeps one case's replies and packet log out of the next.
    testing::IcdRig<TForm_ICD18FJ> rig;
    rig.probe.InfoText = rig.probe.Name = "Harken18 prog";
    rig.probe.Version = 0x0107090F;
    rig.probe.Replies[{0x10}] = {{4}, {0x01, 0x07, 0x09, 0x0F}};
    rig.probe.Replies[{0x04, 0x0F}] = {{0, 0}, {}};
    rig.probe.Replies[{0x04, 0x00}] = {c.clockStatus, {}};
    rig.driver->SelectDevice(entry);
    EXPECT_EQ(rig.driver->Start(), c.result);
    EXPECT_FALSE(rig.transport->IsOpen());
    EXPECT_FALSE(rig.driver->CanStepOut());
    EXPECT_EQ(Head(rig.probe.Packets.back(), 2), Bytes({0x01, 0x02}));
  }
  // Its own firmware floor.
  testing::IcdRig<TForm_ICD18FJ> old;
  old.probe.InfoText = old.probe.Name = "Harken18 prog";
  // This version is one below the fixture's 0x0107090F, and Start must refuse it with -4.
  old.probe.Version = 0x0107090E;
  old.driver->SelectDevice(entry);
  EXPECT_EQ(old.driver->Start(), -4);
}

// Two breakpoints are set so that the run has a breakpoint image to write.
TEST_F(Pic18JDriver, RunGoesThroughTheDebugImage) {
  Started(entry);
  tables->AddBreakpoint(0x0200);
  tables->AddBreakpoint(0x0800);
  driver->RequestRun(kIcdRun, 0x1FFFFE);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), 0));

  std::vector<std::vector<uint8_t>> heads;
  for (const auto& p : probe.Packets) heads.push_back(Head(p, 2));
  EXPECT_EQ(heads, (std::vector<std::vector<uint8_t>>{Bytes({0x04, 0x0A}), Bytes({0x04, 0x04}),
                                                     Bytes({0x04, 0x05}), Bytes({0x04, 0x05}),
                                                     Bytes({0x04, 0x05}), Bytes({0x04, 0x05}),
                                                     Bytes({0x04, 0x06})}));
  // The third byte of the first packet is 0 for a plain run; the step-out test expects 1 here.
  EXPECT_EQ(Head(probe.Packets[0], 3), Bytes({0x04, 0x0A, 0x00}));
  // Image writes: address high, low and count after the checksum.
  std::vector<std::vector<uint8_t>> writes;
  // Bytes 4..6 of the four 0x05 packets hold the write address and count. 0x0F, 0xA7 with 19
  // covers 0xFA7 through 0xFB9, and the last write starts right after it, at 0xFBA.
  for (size_t i = 2; i <= 5; ++i) writes.push_back({probe.Packets[i].begin() + 4, probe.Packets[i].begin() + 7});
  EXPECT_EQ(writes, (std::vector<std::vector<uint8_t>>{Bytes({0x0F, 0xB5, 1}), Bytes({0x0F, 0xA0, 1}),
                                                      Bytes({0x0F, 0xA7, 19}), Bytes({0x0F, 0xBA, 37})}));
  // The 19 bytes from 0xFA7: byte 12 (offset 5) has bit 4 for the first slot; slot 1 at 22
  // (offset 15), slot 2 at 17 (offset 10).
  const auto& image19 = probe.PipeWrites[2];
  // Offsets count from 0xFA7, so offset 5 is register 0xFAC.
  EXPECT_EQ(image19[5], 0x10);
  EXPECT_EQ(Head({image19.begin() + 15, image19.end()}, 4), Bytes({0x00, 0x00, 0x01, 0x00}));
  EXPECT_EQ(Head({image19.begin() + 10, image19.end()}, 4), Bytes({0x00, 0x00, 0x04, 0x10}));
  EXPECT_EQ(Head({image19.begin() + 6, image19.end()}, 4), Bytes({0x00, 0xFF, 0xFF, 0x0F}));
  EXPECT_EQ(Head(probe.Packets.back(), 6), Bytes({0x04, 0x06, 2, 0, 1, 5}));
}

// With peripheral freeze on, step out still starts with the same 0x04, 0x0A packet, but its mode
// byte is 1 and the last packet is 0x04, 0x09 instead of the 0x04, 0x06 run.
TEST_F(Pic18JDriver, StepOutIsASingleStepRun) {
  Started(entry);
  driver->PeripheralFreeze = true;
  driver->RequestRun(kIcdStepOut, 0x1FFFFE);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), 0));
  EXPECT_EQ(Head(probe.Packets[0], 3), Bytes({0x04, 0x0A, 0x01}));
  EXPECT_EQ(Head(probe.Packets.back(), 2), Bytes({0x04, 0x09}));
}

// Dirty RAM is sent as runs, each with address high, address low, count and data, packed into
// 256-byte blocks.
TEST_F(Pic18JDriver, RamWritePacksDirtyRuns) {
  Started(entry);
  driver->WriteRam(0x20, 0xA1);
  driver->WriteRam(0x21, 0xA2);
  driver->WriteRam(0x22, 0xA3);
  driver->WriteRam(0x100, 0xB1);
  for (uint32_t a = 0x300; a < 0x400; ++a) driver->WriteRam(a, 0xCC);  // 256: over one block
  driver->RequestRun(kIcdRun, 0x1FFFFE);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), 0));

  ASSERT_GE(probe.PipeWrites.size(), 2u);
  const auto& first = probe.PipeWrites[0];
  // 0x20 with 3 bytes takes 3 + 3 = 6 bytes, and 0x100 with 1 byte takes 3 + 1 = 4, so the third
  // run's header starts at offset 10.
  EXPECT_EQ(Head(first, 11), Bytes({0x00, 0x20, 3, 0xA1, 0xA2, 0xA3, 0x01, 0x00, 1, 0xB1, 0x03}));
  // The long run fills the rest of the first block and goes on in the second.
  const size_t inFirst = 256 - 10 - 3;
  // 256 block bytes, less the 10 already used and the third run's 3-byte header, leave 243 data
  // bytes for 0x300 onward.
  EXPECT_EQ(first[12], inFirst);
  const auto& second = probe.PipeWrites[1];
  // 0x300 + 243 = 0x3F3, so the second block's run starts at 0x3F3 with 0x400 - 0x3F3 = 13 bytes.
  const uint32_t next = 0x300 + uint32_t(inFirst);
  EXPECT_EQ(Head(second, 3), Bytes({int(next >> 8), int(next & 0xFF), int(0x400 - next)}));
  // The second block is padded with zeros after the 13 data bytes.
  EXPECT_TRUE(std::all_of(second.begin() + 3 + (0x400 - next), second.end(), [](uint8_t b) { return b == 0; }));
  const auto writes = probe.PacketsStartingWith({0x04, 0x03});
  ASSERT_EQ(writes.size(), 2u);
  // Each block is announced by a 0x04, 0x03 packet that carries the block's checksum, low byte
  // first.
  const uint16_t sum = TIcdLinkTables::Checksum(first);
  EXPECT_EQ(Head(writes[0], 4), Bytes({0x04, 0x03, sum & 0xFF, sum >> 8}));
  // Once the blocks are sent, no byte in the 4096-byte space is left marked dirty.
  EXPECT_FALSE(driver->Ram().AnyDirty(0, 4096));
}

// The read fetches the return stack first, then the context at the address taken from the stack
// reply, then the requested range, then the special-function area.
TEST_F(Pic18JDriver, RamReadAsksForContextPagesAndSfrs) {
  Started(entry);
  std::vector<uint8_t> stack(96, 0);
  // Entry 2 is read most significant byte first, 0x000123, and PCL later gets its low byte 0x23.
  stack[3] = 0x00, stack[4] = 0x01, stack[5] = 0x23;  // entry 2, big-endian
  stack[93] = 2;
  // 0x05, 0xE0 gives 0x5E0, which becomes the address bytes of the next packet, 0x04, 0x02, 0x05,
  // 0xE0.
  stack[94] = 0x05, stack[95] = 0xE0;  // context at 0x5E0
  probe.Replies[{0x04, 0x0C}] = {{0}, stack};
  std::vector<uint8_t> context(24, 0);
  context[0] = 0x77;  // W
  probe.Replies[{0x04, 0x02, 0x05, 0xE0}] = {{0}, context};
  // 0x010..0x1FF splits at the page edge: 0x010 with count 0xF0 (240 bytes up to 0x0FF), then the
  // 256 bytes from 0x100 with count byte 0x00. The special-function read asks for 0x80 bytes from
  // 0xF80.
  driver->RequestReadRam(0x010, 0x1FF, true);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRamRead), 0));
  std::vector<std::vector<uint8_t>> heads;
  for (const auto& p : probe.Packets) heads.push_back(Head(p, 5));
  EXPECT_EQ(heads, (std::vector<std::vector<uint8_t>>{
                       Bytes({0x04, 0x0C, 0x20, 0x20, 0x20}), Bytes({0x04, 0x02, 0x05, 0xE0, 24}),
                       Bytes({0x04, 0x02, 0x00, 0x10, 0xF0}), Bytes({0x04, 0x02, 0x01, 0x00, 0x00}),
                       Bytes({0x04, 0x02, 0x0F, 0x80, 0x80})}));
  // Context byte 0 is placed at 0xFE8.
  EXPECT_EQ(driver->ReadRam(0xFE8), 0x77);
  EXPECT_EQ(driver->ReadRam(TForm_ICD18F::kPcl), 0x23);
}

}  // namespace
}  // namespace dedavi
