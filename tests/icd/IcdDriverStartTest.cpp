// The start sequence shared by the family drivers (identification, firmware checks, ICD mode,
// the PIC18F clock check) and the stop, through the transport over the probe.

#include "icd/IcdDriverFixture.h"
#include "icd/TForm_ICD16F.h"
#include "icd/TForm_ICD18F.h"

namespace dedavi {
namespace {

using testing::Bytes;
using testing::IcdDriverFixture;

using Pic16Start = IcdDriverFixture<TForm_ICD16F>;
using Pic18Start = IcdDriverFixture<TForm_ICD18F>;

// Each case builds a new rig, changes the probe and then checks the Start result, the error boxes,
// and whether the driver is started and the device open. Version 0x0706070F is the lowest value
// accepted and 0x0706070E fails with -4. Likewise 0x07FFFFFF passes while 0x08000000 fails.
TEST(IcdDriverStart, ResultCodesAndBoxes) {
  using testing::FakeIcdProbe;
  struct Case {
    const char* name;
    std::function<void(FakeIcdProbe&)> setUp;
    int result;
    std::vector<std::string> boxes;
  } cases[] = {
      {"all well", [](FakeIcdProbe&) {}, 0, {}},
      {"lowest firmware", [](FakeIcdProbe& p) { p.Version = 0x0706070F; }, 0, {}},
      {"highest firmware", [](FakeIcdProbe& p) { p.Version = 0x07FFFFFF; }, 0, {}},
      {"unit cannot be opened", [](FakeIcdProbe& p) { p.UnopenablePaths.insert(FakeIcdProbe::kPath); },
       -1, {}},
      {"no information block", [](FakeIcdProbe& p) { p.InfoAvailable = false; }, -3, {}},
      {"another unit", [](FakeIcdProbe& p) { p.InfoText = "Harken18 prog"; }, -3, {}},
      {"firmware name differs", [](FakeIcdProbe& p) { p.Name = "QUENDRIX boot"; }, -4,
       {"[QUENDRIX prog] Not detected!"}},
      {"firmware too old", [](FakeIcdProbe& p) { p.Version = 0x0706070E; }, -4,
       {"New firmware revision required."}},
      {"firmware too new", [](FakeIcdProbe& p) { p.Version = 0x08000000; }, -4,
       {"Firmware revision is higher than expected."}},
      {"name and version wrong",
       [](FakeIcdProbe& p) {
         // With both the name and the version wrong, both boxes appear, the name's box first.
         p.Name = "x";
         p.Version = 0;
       },
       -4, {"[QUENDRIX prog] Not detected!", "New firmware revision required."}},
      {"firmware identification fails", [](FakeIcdProbe& p) { p.FailingFunctions.insert(0x81A); },
       -4, {}},
      {"ICD firmware too old",
       [](FakeIcdProbe& p) { p.Replies[{0x10}] = {{4}, {0x01, 0x06, 0x07, 0x0E}}; }, -5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::IcdRig<TForm_ICD16F> rig;
    rig.driver->SelectDevice(testing::Pic16Entry());
    c.setUp(rig.probe);
    EXPECT_EQ(rig.driver->Start(), c.result);
    // Start announces exactly once, whatever its result.
    EXPECT_EQ(rig.announced, 1);
    std::vector<std::string> texts;
    for (const auto& [title, text] : rig.boxes) {
      EXPECT_EQ(title, "Error");
      texts.push_back(text);
    }
    EXPECT_EQ(texts, c.boxes);
    EXPECT_EQ(rig.driver->Started(), c.result == 0);
    // A failed start leaves the device closed.
    EXPECT_EQ(rig.transport->IsOpen(), c.result == 0);
    if (c.result == 0) {
      // A successful start ends with the packet 01 01, padded with 0x20 to 29 bytes.
      std::vector<uint8_t> icdOn = Bytes({0x01, 0x01});
      icdOn.resize(29, 0x20);
      EXPECT_EQ(rig.probe.Packets.back(), icdOn);
      EXPECT_EQ(rig.driver->IcdFirmwareText(), "ICD");
      EXPECT_EQ(rig.driver->Start(), -2);  // already started
    }
  }
}

// A stop before any start finishes with -1. After a start it sends exactly one packet beginning 01
// 02, closes the device and finishes with 0. A run after that gives -1, and a device closed under
// the driver makes the stop give -2.
TEST_F(Pic16Start, StopLeavesIcdModeAndClosesTheDevice) {
  driver->RequestStop();
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgStopDone), -1));

  Started(testing::Pic16Entry());
  driver->RequestStop();
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgStopDone), 0));
  ASSERT_EQ(probe.Packets.size(), 1u);
  EXPECT_EQ(probe.Packets[0][0], 0x01);
  EXPECT_EQ(probe.Packets[0][1], 0x02);
  EXPECT_FALSE(transport->IsOpen());
  EXPECT_FALSE(driver->Started());
  // Requests after the stop find ICD mode off.
  driver->RequestRun(kIcdRun, 0x1FFF);
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgRunDone), -1));

  // A device closed under the driver.
  ASSERT_EQ(driver->Start(), 0);
  transport->CloseDevice();
  driver->RequestStop();
  EXPECT_EQ(PollForMessage(), std::make_pair(int(kIcdMsgStopDone), -2));
}

// The clock word is read low byte first. 0x3000 has bits 12..13 set, so Start gives -8 after its
// last packet (01 02) and closes the device. 0x0FFF has both bits clear, so the second start
// succeeds.
TEST_F(Pic18Start, ClockBitsFailTheStartAfterLeavingIcdMode) {
  driver->SelectDevice(testing::Pic18Entry());
  this->probe.Replies[{0x04, 0x00, 0x00, 0x10}] = {{0}, {0x00, 0x30}};  // bits 12..13 of 0x3000
  EXPECT_EQ(driver->Start(), -8);
  EXPECT_FALSE(transport->IsOpen());
  ASSERT_GE(probe.Packets.size(), 2u);
  EXPECT_EQ(probe.Packets.back()[0], 0x01);
  EXPECT_EQ(probe.Packets.back()[1], 0x02);

  probe.Replies[{0x04, 0x00, 0x00, 0x10}] = {{0}, {0xFF, 0x0F}};
  EXPECT_EQ(driver->Start(), 0);
}

}  // namespace
}  // namespace dedavi
