// The link on its own: the texts of every start and completion
// result, device selection, and the state the completion messages leave.

#include <gtest/gtest.h>

#include "icd/IcdLinkFixture.h"
#include "icd/IcdPollTimer.h"

namespace dedavi {
namespace {

// Each start code has its own reason after a shared header. A code with no reason of its own, such
// as -6, reads "Unknown Error: (-6)", and 0 gives no text.
TEST(IcdLinkTexts, StartResults) {
  const std::pair<int, const char*> cases[] = {
      {-8, "PIC Clock Error."},
      {-5, "ICD Firmware is old."},
      {-4, "Old Firmware (ICD not supported)."},
      {-3, "Firmware doesn't exist."},
      {-2, "ICD Mode already activated."},
      {-1, "Can't open USB Driver."},
      {-6, "Unknown Error: (-6)"},
  };
  for (const auto& [code, reason] : cases)
    EXPECT_EQ(IcdStartErrorText(code), std::string("TavraICD:\r\n- Error Starting Debugger\r\n- ") + reason);
  EXPECT_EQ(IcdStartErrorText(0), "");
}

// The header names the step that failed, while the read messages name the family instead: here 0
// is PIC16F, 1 PIC18F, 5 dsPIC30F and 7 PIC18FJ. Codes a message does not know give "Unknown
// Error", or an empty text for reads. Success, the halted message and EEPROM on PIC18FJ also give
// an empty text.
TEST(IcdLinkTexts, CompletionResults) {
  struct Case {
    int Message, Result, Family;
    const char* Text;
  };
  const Case cases[] = {
      {kIcdMsgStopDone, -2, 0, "TavraICD:\r\n- Error Stopping Debugger\r\n- USB Driver already closed."},
      {kIcdMsgStopDone, -1, 0, "TavraICD:\r\n- Error Stopping Debugger\r\n- ICD Mode already deactivated."},
      {kIcdMsgStopDone, -9, 0, "TavraICD:\r\n- Error Stopping Debugger\r\n- Unknown Error: (-9)"},
      {kIcdMsgRunDone, -7, 0, "TavraICD:\r\n- Error Running Debugger\r\n- EP3 Buffer Transfer Error."},
      {kIcdMsgRunDone, -1, 0, "TavraICD:\r\n- Error Running Debugger\r\n- ICD disabled."},
      {kIcdMsgRunDone, -3, 0, "TavraICD:\r\n- Error Running Debugger\r\n- Unknown Error: (-3)"},
      {kIcdMsgHaltDone, -1, 0, "TavraICD:\r\n- Error Pausing Debugger\r\n- ICD disabled."},
      // a halt has no transfer: -7 is unknown there
      {kIcdMsgHaltDone, -7, 0, "TavraICD:\r\n- Error Pausing Debugger\r\n- Unknown Error: (-7)"},
      {kIcdMsgStepDone, -7, 0, "TavraICD:\r\n- Error Resetting Debugger\r\n- EP3 Buffer Transfer Error."},
      {kIcdMsgStepDone, -1, 0, "TavraICD:\r\n- Error Resetting Debugger\r\n- ICD disabled."},
      {kIcdMsgStepDone, 5, 0, "TavraICD:\r\n- Error Resetting Debugger\r\n- Unknown Error: (5)"},
      {kIcdMsgRamRead, -2, 0, "TavraICD for PIC16F:\r\n- Reading RAM Error\r\n- TavraICD Running."},
      {kIcdMsgRamRead, -1, 1, "TavraICD for PIC18F:\r\n- Reading RAM Error\r\n- TavraICD Disabled."},
      {kIcdMsgCodeRead, -2, 7, "TavraICD for PIC18FJ:\r\n- Reading CODE Error\r\n- TavraICD Running."},
      {kIcdMsgEepromRead, -1, 1, "TavraICD for PIC18F:\r\n- Reading DATA Error\r\n- TavraICD Disabled."},
      {kIcdMsgEepromRead, -1, 5, "TavraICD for dsPIC30F:\r\n- Reading DATA Error\r\n- TavraICD Disabled."},
      {kIcdMsgEepromRead, -1, 7, ""},  // PIC18FJ parts have no EEPROM
      {kIcdMsgRamRead, -3, 0, ""},
      {kIcdMsgRunDone, 0, 0, ""},
      {kIcdMsgHalted, -1, 0, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IcdCompletionErrorText(c.Message, c.Result, c.Family), c.Text)
        << std::hex << c.Message << " " << std::dec << c.Result << " " << c.Family;
}

// Selecting a PIC18F part moves the link, the transport and the tables to that family, with
// no-address value 0x1FFFFE. It also hands the name to the new driver. An unknown name is refused.
TEST(IcdLink, SelectingADeviceMakesItsFamilyCurrent) {
  TIcdLinkFixture f;
  ASSERT_TRUE(f.link.SelectDevice("PIC18F452"));
  EXPECT_EQ(f.link.Family(), kIcdFamilyPic18F);
  EXPECT_EQ(f.transport.Family, kIcdFamilyPic18F);
  EXPECT_EQ(f.link.Tables().NoAddress(), 0x1FFFFEu);
  EXPECT_EQ(f.driver->Selected, "PIC18F452");
  EXPECT_FALSE(f.link.SelectDevice("PIC99X1"));
}

// The driver exists only after SelectDevice, so its StartResult is set directly rather than
// through nextStartResult.
TEST(IcdLink, AFailedStartShowsItsTextAndLeavesTheLinkInactive) {
  TIcdLinkFixture f;
  ASSERT_TRUE(f.link.SelectDevice("PIC16F877A"));
  f.driver->StartResult = -5;
  EXPECT_EQ(f.link.StartFamily(), -5);
  EXPECT_FALSE(f.link.Active());
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_EQ(f.errors[0], "TavraICD:\r\n- Error Starting Debugger\r\n- ICD Firmware is old.");
}

// The read is requested before the run, yet the first poll carries out only the run. The read
// stays pending until the second poll. Halting the driver's chip and polling once more calls
// OnHalted and clears Busy and Running.
TEST(IcdLink, RequestsAreCarriedOutOneAPollInTheDriversOrder) {
  TIcdLinkFixture f;
  ASSERT_TRUE(f.link.SelectDevice("PIC16F877A"));
  ASSERT_EQ(f.link.StartFamily(), 0);
  f.link.RequestReadRam(0, 511, false);
  f.link.RequestRun(kIcdRun, 0x1FFF);
  EXPECT_TRUE(f.link.Busy());
  f.link.Poll();
  ASSERT_EQ(f.driver->Done.size(), 1u);
  EXPECT_EQ(f.driver->Done[0].Kind, "run");
  EXPECT_TRUE(f.link.Running());
  EXPECT_TRUE(f.link.ReadPending());
  f.link.Poll();
  EXPECT_FALSE(f.link.ReadPending());

  bool halted = false;
  f.link.Host.OnHalted = [&] { halted = true; };
  f.driver->HaltChip();
  f.link.Poll();
  EXPECT_TRUE(halted);
  EXPECT_FALSE(f.link.Busy());
  EXPECT_FALSE(f.link.Running());
}

// A -7 from the driver's run shows the run error text and calls OnRunFailed. The link is left
// neither busy nor running.
TEST(IcdLink, ARefusedRunEndsBusyAndTellsTheDebugger) {
  TIcdLinkFixture f;
  ASSERT_TRUE(f.link.SelectDevice("PIC16F877A"));
  ASSERT_EQ(f.link.StartFamily(), 0);
  bool refused = false;
  f.link.Host.OnRunFailed = [&] { refused = true; };
  f.driver->Results["run"] = -7;
  f.link.RequestRun(kIcdRun, 0x1FFF);
  f.link.Poll();
  EXPECT_TRUE(refused);
  EXPECT_FALSE(f.link.Busy());
  EXPECT_FALSE(f.link.Running());
  ASSERT_EQ(f.errors.size(), 1u);
  EXPECT_EQ(f.errors[0], "TavraICD:\r\n- Error Running Debugger\r\n- EP3 Buffer Transfer Error.");
}

// With Open forced true, the stop waits 10 times 0.2 s on the transport. It then warns, calls
// OnStopped and leaves the link inactive.
TEST(IcdLink, StopWithTheDeviceStillOpenWarnsAndEndsTheSession) {
  TIcdLinkFixture f;
  ASSERT_TRUE(f.link.SelectDevice("PIC16F877A"));
  ASSERT_EQ(f.link.StartFamily(), 0);
  f.transport.Open = true;  // the driver never closed it
  bool stopped = false;
  f.link.Host.OnStopped = [&] { stopped = true; };
  f.link.RequestStop();
  EXPECT_TRUE(f.link.WaitForStop());
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(f.link.Active());
  ASSERT_EQ(f.warnings.size(), 1u);
  EXPECT_EQ(f.warnings[0], "Attention!|ICD Terminated with open handles to Device!");
  EXPECT_NEAR(f.transport.Waited, 10 * 0.2, 1e-9);
}

// There is no start here, and the driver's pending work is dropped, so nothing will answer the
// read. WaitForRead returns false and clears the pending read.
TEST(IcdLink, AReadNobodyAnswersEndsTheWaitInsteadOfHanging) {
  TIcdLinkFixture f;
  ASSERT_TRUE(f.link.SelectDevice("PIC16F877A"));
  f.link.RequestReadRam(0, 511, false);
  f.driver->Pending.clear();  // lost with the link
  EXPECT_FALSE(f.link.WaitForRead());
  EXPECT_FALSE(f.link.ReadPending());
}

// Nothing fires before Start. Once started, the tick at 1000 fires. 1100 and 1299 are too early,
// 1300 fires, 1450 does not, and 1600 does. After Stop, the tick at 5000 fires nothing.
TEST(IcdPollTimer, FiresEveryIntervalOnlyWhileEnabled) {
  TIcdPollTimer timer;
  int fired = 0;
  timer.OnTimer = [&] { ++fired; };
  timer.Tick(0);
  EXPECT_EQ(fired, 0);
  timer.Start();
  for (int64_t t : {1000, 1100, 1299, 1300, 1450, 1600}) timer.Tick(t);
  EXPECT_EQ(fired, 3);  // 1000, 1300, 1600
  timer.Stop();
  timer.Tick(5000);
  EXPECT_EQ(fired, 3);
}

}  // namespace
}  // namespace dedavi
