/*
 * Provides a link test bed with no hardware. TNullTransport lists no devices and answers every
 * command, packet and read with false, zero or empty. It records only whether it is open, the
 * family last set and the total time it was asked to wait. TIcdLinkFixture builds a TForm_Dbg on
 * that transport and the device database. Its driver factory makes a TFakeFamilyDriver, gives it
 * the start result from nextStartResult and keeps a pointer to it as driver. The link's error and
 * warning callbacks append to errors and warnings, which tests read afterwards.
 */
#pragma once
// A link on a transport that needs no hardware, with the fake family driver, the staged device
// database, and the messages it showed.

#include <string>
#include <vector>

#include "icd/DeviceDatabase.h"
#include "icd/Form_Dbg.h"
#include "icd/FakeFamilyDriver.h"

namespace dedavi {

class TNullTransport : public TIcdTransport {
 public:
  const std::vector<TDevice>& Devices() const override { return devices_; }
  void SelectDevice(size_t) override {}
  std::string VersionLabel() const override { return {}; }
  // Assigns and returns true, so every open succeeds and IsOpen follows it.
  bool OpenDevice() override { return Open = true; }
  void CloseDevice() override { Open = false; }
  bool IsOpen() const override { return Open; }
  bool QueueCommand(TIcdChannel, std::span<const uint8_t>, uint32_t, uint32_t) override { return false; }
  bool QueuePacket(int, std::span<const uint8_t>, uint32_t, uint32_t) override { return false; }
  bool ExecuteQueue(TIcdChannel) override { return false; }
  size_t QueueCount(TIcdChannel) const override { return 0; }
  std::span<const uint8_t> ReplyBuffer(TIcdChannel) const override { return {}; }
  bool WritePipe(std::span<const uint8_t>) override { return false; }
  bool ReadDeviceInfo(const std::string&) override { return false; }
  bool ReadFirmwareId() override { return false; }
  std::string FirmwareName() const override { return {}; }
  uint32_t FirmwareVersion() const override { return 0; }
  void SetFamily(int family) override { Family = family; }
  TIcdFamilyAnswers& Answers(int) override { return answers_; }
  // Adds up the requested time instead of waiting, so tests run at once and can check the total.
  void WaitSeconds(double seconds) override { Waited += seconds; }

  bool Open = false;
  // Stays -1 until the link calls SetFamily.
  int Family = -1;
  double Waited = 0;

 private:
  std::vector<TDevice> devices_;
  TIcdFamilyAnswers answers_;
};

struct TIcdLinkFixture {
  // Members are initialized in declaration order, so transport, database, driver and
  // nextStartResult exist before link is built. Each factory call makes a new driver, reads
  // nextStartResult at that moment and repoints driver. Ownership passes with the returned
  // unique_ptr; driver only points at it.
  TIcdLinkFixture() : link(transport, database, [this](int family, TIcdTransport& t, const TIcdLinkTables& tables,
                                                         TIcdDriverHost host) {
          auto d = std::make_unique<TFakeFamilyDriver>(family, t, tables, std::move(host));
          d->StartResult = nextStartResult;
          driver = d.get();
          return d;
        }) {
    // The database is loaded after link is constructed, before any test calls SelectDevice.
    database.Load(std::string(DEDAVI_PROGRAM_DIR) + "/Defs");
    link.Host.ShowError = [this](const std::string& text) { errors.push_back(text); };
    // Each warning is kept as "title|text", the form the tests compare against.
    link.Host.ShowWarning = [this](const std::string& title, const std::string& text) {
      warnings.push_back(title + "|" + text);
    };
  }

  TNullTransport transport;
  TDeviceDatabase database;
  // Null until the link first asks the factory for a driver, which SelectDevice does in these
  // tests.
  TFakeFamilyDriver* driver = nullptr;
  int nextStartResult = 0;  // what the next driver's start gives
  TForm_Dbg link;
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

}  // namespace dedavi
