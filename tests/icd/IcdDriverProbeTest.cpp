// The family drivers end to end against the emulated unit: a small program is started, run to a
// breakpoint, its RAM read and written back, code and EEPROM read, through the real transport.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "icd/DeviceDatabase.h"
#include "icd/EmulatedIcdProbe.h"
#include "icd/TForm_ICD16F.h"
#include "icd/TForm_ICD18F.h"
#include "icd/UsbTransport.h"

namespace dedavi {
namespace {

// The program, the emulated unit, the transport and a driver of the device's family.
template <typename Driver>
struct ProbeRig {
  ProbeRig(const char* program, const std::string& chip, const std::string& entryName, int family)
      : hex(std::filesystem::temp_directory_path() / ("icd-driver-probe-" + chip + ".hex")),
        tables(family) {
    const std::string defs = std::string(DEDAVI_PROGRAM_DIR) + "/Defs/";
    std::ofstream(hex) << program;
    std::string error;
    probe = MakeEmulatedIcdProbe(hex.string(), chip, error, defs);
    EXPECT_TRUE(probe) << error;
    EXPECT_TRUE(db.Load(defs));
    EXPECT_GE(db.FindDevice(entryName), 0);
    if (!probe || !db.Entry()) return;
    TIcdHost host;
    host.NowMs = [this] { return now += 5; };
    host.ProcessEvents = [this](int) { probe->ProcessEvents(0); };  // the clock is ours: no sleeping
    host.ShowError = [this](const std::string& t) { errors.push_back(t); };
    transport = std::make_unique<TUsbTransport>(*probe, host);
    transport->ProcessEvents();
    TIcdDriverHost driverHost;
    driverHost.Post = [this](int m, int r) { posts.emplace_back(m, r); };
    driver = std::make_unique<Driver>(*transport, tables, driverHost);
    driver->SelectDevice(*db.Entry());
  }
  ~ProbeRig() { std::filesystem::remove(hex); }

  // Polls until `message` arrives; its result, or 1 when it never came.
  int PollFor(int message) {
    for (int i = 0; i < 200; ++i) {
      driver->Poll();
      for (auto it = posts.begin(); it != posts.end(); ++it)
        if (it->first == message) {
          const int result = it->second;
          posts.erase(it);
          return result;
        }
    }
    return 1;
  }
  void RunToBreakpoint(uint32_t expectedPc, uint32_t noAddress, uint32_t ramLast, bool withSfr) {
    driver->RequestRun(kIcdRun, noAddress);
    EXPECT_EQ(PollFor(kIcdMsgRunDone), 0);
    EXPECT_EQ(PollFor(kIcdMsgHalted), 0);
    EXPECT_EQ(driver->HaltedPc(), expectedPc);
    driver->RequestReadRam(0, ramLast, withSfr);
    EXPECT_EQ(PollFor(kIcdMsgRamRead), 0);
  }

  std::filesystem::path hex;
  std::unique_ptr<TEmulatedIcdProbe> probe;
  TDeviceDatabase db;
  int64_t now = 0;
  std::vector<std::string> errors;
  std::unique_ptr<TUsbTransport> transport;
  TIcdLinkTables tables;
  std::vector<std::pair<int, int>> posts;
  std::unique_ptr<Driver> driver;
};

// 0: MOVLW 0x55   1: MOVWF 0x20   2: INCF 0x20,F   3: GOTO 2
constexpr const char* kPic16Program =
    ":080000005530A000A00A0228FF\n"
    ":00000001FF\n";

TEST(IcdDriverOnProbe, Pic16RunToBreakpointReadAndWrite) {
  ProbeRig<TForm_ICD16F> rig(kPic16Program, "P16F877A", "PIC16F877A", kIcdFamilyPic16F);
  ASSERT_TRUE(rig.driver);
  TForm_ICD16F& driver = *rig.driver;
  ASSERT_EQ(driver.Start(), 0) << (rig.errors.empty() ? "" : rig.errors.back());

  rig.tables.AddBreakpoint(2);
  rig.RunToBreakpoint(2, 0x1FFF, 511, false);
  EXPECT_EQ(driver.ReadRam(0x20), 0x55);
  EXPECT_EQ(driver.ReadRam(0x7F), 0x55);  // the saved W

  rig.RunToBreakpoint(2, 0x1FFF, 511, false);  // once round the loop
  EXPECT_EQ(driver.ReadRam(0x20), 0x56);

  driver.WriteRam(0x20, 0x10);  // reaches the chip with the next run
  driver.SetEepromAt(3, 0x42);
  rig.RunToBreakpoint(2, 0x1FFF, 511, false);
  EXPECT_EQ(driver.ReadRam(0x20), 0x11);
  EXPECT_EQ(rig.probe->Chip().Eeprom(3), 0x42);

  driver.RequestReadCode(0, 127);
  EXPECT_EQ(rig.PollFor(kIcdMsgCodeRead), 0);
  EXPECT_EQ(driver.CodeAt(2), 0x0AA0);
  EXPECT_EQ(driver.CodeAt(4), 0x3FFF);
  driver.SetEepromAt(3, 0x00);  // the mirror only; the read brings the chip's value back
  driver.RequestReadEeprom(0, 255);
  EXPECT_EQ(rig.PollFor(kIcdMsgEepromRead), 0);
  EXPECT_EQ(driver.EepromAt(3), 0x42);

  driver.RequestStop();
  EXPECT_EQ(rig.PollFor(kIcdMsgStopDone), 0);
  EXPECT_FALSE(rig.transport->IsOpen());
  EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
}

// 0: MOVLW 0x55   2: MOVWF 0x20,A   4: INCF 0x20,F,A   6: BRA 4
constexpr const char* kPic18Program =
    ":08000000550E206E202AFED7E8\n"
    ":00000001FF\n";

TEST(IcdDriverOnProbe, Pic18RunToBreakpointReadAndWrite) {
  ProbeRig<TForm_ICD18F> rig(kPic18Program, "P18F452", "PIC18F452", kIcdFamilyPic18F);
  ASSERT_TRUE(rig.driver);
  TForm_ICD18F& driver = *rig.driver;
  ASSERT_EQ(driver.Start(), 0) << (rig.errors.empty() ? "" : rig.errors.back());

  rig.tables.AddBreakpoint(4);
  rig.RunToBreakpoint(4, 0x1FFFFE, 0xFF, true);
  EXPECT_EQ(driver.ReadRam(0x20), 0x55);
  EXPECT_EQ(driver.ReadRam(0xFE8), 0x55);  // WREG from the context

  driver.WriteRam(0x20, 0x10);
  rig.RunToBreakpoint(4, 0x1FFFFE, 0xFF, true);
  EXPECT_EQ(driver.ReadRam(0x20), 0x11);

  driver.RequestReadCode(0, 0xFF);
  EXPECT_EQ(rig.PollFor(kIcdMsgCodeRead), 0);
  EXPECT_EQ(driver.CodeAt(6), 0xFE);
  EXPECT_EQ(driver.CodeAt(7), 0xD7);

  driver.RequestStop();
  EXPECT_EQ(rig.PollFor(kIcdMsgStopDone), 0);
  EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();
}

}  // namespace
}  // namespace dedavi
