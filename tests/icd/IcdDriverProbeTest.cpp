// The PIC16F driver end to end against the emulated unit: a small program on a PIC16F877A is
// started, run to a breakpoint, read and written back through the real transport.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "icd/DeviceDatabase.h"
#include "icd/EmulatedIcdProbe.h"
#include "icd/TForm_ICD16F.h"
#include "icd/UsbTransport.h"

namespace dedavi {
namespace {

// 0: MOVLW 0x55   1: MOVWF 0x20   2: INCF 0x20,F   3: GOTO 2
constexpr const char* kProgram =
    ":080000005530A000A00A0228FF\n"
    ":00000001FF\n";

TEST(IcdDriverOnProbe, RunToBreakpointReadAndWriteRam) {
  const std::string defs = std::string(DEDAVI_PROGRAM_DIR) + "/Defs/";
  const auto hex = std::filesystem::temp_directory_path() / "icd-driver-probe-test.hex";
  std::ofstream(hex) << kProgram;

  std::string error;
  auto probe = MakeEmulatedIcdProbe(hex.string(), "P16F877A", error, defs);
  ASSERT_TRUE(probe) << error;
  TDeviceDatabase db;
  ASSERT_TRUE(db.Load(defs));
  ASSERT_GE(db.FindDevice("PIC16F877A"), 0);

  int64_t now = 0;
  TIcdHost host;
  host.NowMs = [&] { return now += 5; };
  host.ProcessEvents = [&](int ms) { probe->ProcessEvents(ms); };
  std::vector<std::string> errors;
  host.ShowError = [&](const std::string& t) { errors.push_back(t); };
  TUsbTransport transport(*probe, host);
  transport.ProcessEvents();

  TIcdLinkTables tables(kIcdFamilyPic16F);
  std::vector<std::pair<int, int>> posts;
  TIcdDriverHost driverHost;
  driverHost.Post = [&](int m, int r) { posts.emplace_back(m, r); };
  TForm_ICD16F driver(transport, tables, driverHost);
  driver.SelectDevice(*db.Entry());
  ASSERT_EQ(driver.Start(), 0) << (errors.empty() ? "" : errors.back());

  auto pollFor = [&](int message) {
    for (int i = 0; i < 200; ++i) {
      driver.Poll();
      for (auto it = posts.begin(); it != posts.end(); ++it)
        if (it->first == message) {
          const int result = it->second;
          posts.erase(it);
          return result;
        }
    }
    return 1;  // never came
  };
  auto runToBreakpoint = [&] {
    driver.RequestRun(kIcdRun, 0x1FFF);
    EXPECT_EQ(pollFor(kIcdMsgRunDone), 0);
    EXPECT_EQ(pollFor(kIcdMsgHalted), 0);
    EXPECT_EQ(driver.HaltedPc(), 2u);
    driver.RequestReadRam(0, 511, false);
    EXPECT_EQ(pollFor(kIcdMsgRamRead), 0);
  };

  tables.AddBreakpoint(2);
  runToBreakpoint();
  EXPECT_EQ(driver.ReadRam(0x20), 0x55);
  EXPECT_EQ(driver.ReadRam(0x7F), 0x55);  // the saved W

  runToBreakpoint();  // once round the loop
  EXPECT_EQ(driver.ReadRam(0x20), 0x56);

  driver.WriteRam(0x20, 0x10);  // reaches the chip with the next run
  runToBreakpoint();
  EXPECT_EQ(driver.ReadRam(0x20), 0x11);

  driver.RequestReadCode(0, 127);
  EXPECT_EQ(pollFor(kIcdMsgCodeRead), 0);
  EXPECT_EQ(driver.CodeAt(2), 0x0AA0);
  EXPECT_EQ(driver.CodeAt(4), 0x3FFF);

  driver.RequestStop();
  EXPECT_EQ(pollFor(kIcdMsgStopDone), 0);
  EXPECT_FALSE(transport.IsOpen());
  EXPECT_TRUE(errors.empty()) << errors.front();
  std::filesystem::remove(hex);
}

}  // namespace
}  // namespace dedavi
