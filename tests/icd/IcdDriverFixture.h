#pragma once
// A family driver on the real transport over the packet-answering probe, with the host's
// messages, PC reports and boxes recorded, and small device entries to select.

#include <gtest/gtest.h>

#include <memory>
#include <utility>

#include "icd/FakeIcdProbe.h"
#include "icd/IcdFamilyDriver.h"
#include "icd/UsbTransport.h"

namespace dedavi::testing {

inline std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

// A PIC16F877A-like part: one hardware breakpoint, four banks, EEPROM, the core registers
// mirrored in every bank, 0x105 unimplemented.
inline ADEVchipData Pic16Entry() {
  ADEVchipData e;
  e.Family = "16F";
  e.Name = "PIC16F877A";
  e.NumHWBP = 1;
  e.NumBanks = 4;
  e.pgmmem = {0, 0x1FFF};
  e.eedata = {0x2100, 0x21FF};
  for (auto [base, count] : {std::pair<uint32_t, uint32_t>{2, 3}, {0x0A, 2}, {0x70, 16}}) {
    ADEVRangeBlock g;
    g.Base() = {base, base + count - 1};
    for (uint32_t bank = 1; bank < 4; ++bank) g.Add({base + bank * 0x80, base + bank * 0x80 + count - 1});
    e.MirrorRegs.push_back(g);
  }
  e.UnusedRegs.Add({0x105, 0x105});
  for (auto [name, address] : {std::pair<const char*, uint32_t>{"STATUS", 3}, {"FSR", 4}, {"PCLATH", 10}}) {
    ADEVSfr s;
    s.SetName(name);
    s.Address = address;
    e.SFRRegs.push_back(s);
  }
  return e;
}

// A PIC18F452-like part: one hardware breakpoint, six banks, EEPROM, the access split at 0x80.
inline ADEVchipData Pic18Entry() {
  ADEVchipData e;
  e.Family = "18F";
  e.Name = "PIC18F452";
  e.NumHWBP = 1;
  e.NumBanks = 6;
  e.pgmmem = {0, 0x7FFF};
  e.eedata = {0xF00000, 0xF000FF};
  e.AccessBankSplitOffset = 0x80;
  return e;
}

// Everything public, so a table of cases can build one per case.
template <typename Driver>
struct IcdRig {
  IcdRig() {
    TIcdHost host;
    host.NowMs = [this] { return probe.Now; };
    host.ProcessEvents = [this](int ms) {
      probe.ProcessEvents(ms);
      if (onEvents) onEvents();
    };
    host.ShowError = [this](const std::string& t) { transportErrors.push_back(t); };
    transport = std::make_unique<TUsbTransport>(probe, host);
    transport->ProcessEvents();
    TIcdDriverHost driverHost;
    driverHost.Post = [this](int m, int r) { posts.emplace_back(m, r); };
    driverHost.PcChanged = [this](uint32_t pc) { pcs.push_back(pc); };
    driverHost.ShowError = [this](const std::string& title, const std::string& text) {
      boxes.emplace_back(title, text);
    };
    driverHost.Announce = [this] { ++announced; };
    tables = std::make_unique<TIcdLinkTables>();
    driver = std::make_unique<Driver>(*transport, *tables, driverHost);
    tables->SetFamily(driver->Family());
    // The ICD firmware: version 1.6.7.15, then its text.
    probe.Replies[{0x10}] = {{4 + 3}, {0x01, 0x06, 0x07, 0x0F, 'I', 'C', 'D'}};
    // Context (PIC16F) and clock word (PIC18F): all clear.
    probe.Replies[{0x04, 0x00, 0x00, 0x10}] = {{0}, {0x00, 0x00, 0x00}};
  }

  // Starts the driver, expecting success, and forgets the start's traffic.
  void Started(const ADEVchipData& entry) {
    driver->SelectDevice(entry);
    EXPECT_EQ(driver->Start(), 0);
    probe.Packets.clear();
    probe.PipeWrites.clear();
    probe.Traffic.clear();
  }

  // Polls until a message arrives (at most a few rounds); the message and its result.
  std::pair<int, int> PollForMessage() {
    for (int i = 0; i < 5 && posts.empty(); ++i) driver->Poll();
    if (posts.empty()) return {0, 0};
    auto m = posts.front();
    posts.erase(posts.begin());
    return m;
  }

  FakeIcdProbe probe;
  std::function<void()> onEvents;
  std::vector<std::string> transportErrors;
  std::unique_ptr<TUsbTransport> transport;
  std::unique_ptr<TIcdLinkTables> tables;
  std::unique_ptr<Driver> driver;
  std::vector<std::pair<int, int>> posts;
  std::vector<uint32_t> pcs;
  std::vector<std::pair<std::string, std::string>> boxes;
  int announced = 0;
};

template <typename Driver>
class IcdDriverFixture : public ::testing::Test, public IcdRig<Driver> {};

}  // namespace dedavi::testing
