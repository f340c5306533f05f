// The libusb port against a stand-in for the library: which units are listed, how driver
// requests and pipes map onto control and bulk transfers, hot-plug, and the texts of failures.

#include <gtest/gtest.h>

#include "icd/FakeUsbPort.h"
#include "icd/LibUsbPort.h"
#include "icd/UsbIds.h"
#include "icd/UsbTransport.h"
#include "project/IniFile.h"

namespace dedavi {
namespace {

// One unit on the simulated bus. Bus and Address form its path, so bus 1, address 4 lists as
// "/dev/bus/usb/001/004". Vendor and Product are compared with the ids the port was built with.
struct FakeUnitOnBus {
  uint8_t Bus, Address;
  uint16_t Vendor, Product;
};
// One control transfer as the fake received it. Data is filled only when bit 0x80 of Type is
// clear, that is, for host-to-device requests that carry a payload.
struct ControlCall {
  uint8_t Type, Request;
  uint16_t Value, Index, Length;
  std::vector<uint8_t> Data;
};
// One bulk transfer as requested. Length is the size the port asked for, and Data is kept only for
// OUT endpoints, those with bit 0x80 clear.
struct BulkCall {
  uint8_t Endpoint;
  std::vector<uint8_t> Data;
  int Length;
};

// The library's state for one test; the table's functions reach it through `lib`.
struct FakeLibUsb {
  std::vector<FakeUnitOnBus> Bus;
  // ControlResult of -1000 means no forced result: the control lambda then answers normally. Any
  // other value is returned as the transfer's result.
  int OpenResult = 0, ClaimResult = 0, ControlResult = -1000, BulkResult = 0;
  std::vector<uint8_t> ControlAnswer, BulkAnswer;
  std::vector<ControlCall> Controls;
  std::vector<BulkCall> Bulks;
  int Opened = 0, Closed = 0, Released = 0;
  bool Hotplug = true;
  int HotplugVendor = -1, HotplugProduct = -1, HotplugEvents = 0;
  // The hot-plug function and its user data that the port registered, kept so a test can fire an
  // event by hand.
  libusb_hotplug_callback_fn Callback = nullptr;
  void* CallbackData = nullptr;
  bool Deregistered = false, Exited = false;
} * lib;

// Devices are fake pointers made from the bus index plus one, so entry 0 becomes 1 and never
// equals the null that ends the device list; Index undoes it (1 gives 0).
libusb_device* Dev(size_t i) { return reinterpret_cast<libusb_device*>(i + 1); }
size_t Index(libusb_device* d) { return reinterpret_cast<size_t>(d) - 1; }

// Each lambda stands in for one library call, in the table's order. They capture nothing and reach
// the test's state only through the global `lib`, which SetUp sets.
const TLibUsbApi kFakeApi = {
    [](libusb_context** c) { *c = reinterpret_cast<libusb_context*>(1); return 0; },
    [](libusb_context*) { lib->Exited = true; },
    [](libusb_context*, libusb_device*** list) -> ssize_t {
      // Static so the array handed back through `list` outlives the call. It is rebuilt on each
      // listing and ends with a null entry, which the returned count leaves out. Freeing the list
      // does nothing.
      static std::vector<libusb_device*> devices;
      devices.clear();
      for (size_t i = 0; i < lib->Bus.size(); ++i) devices.push_back(Dev(i));
      devices.push_back(nullptr);
      *list = devices.data();
      return ssize_t(lib->Bus.size());
    },
    [](libusb_device**, int) {},
    [](libusb_device* d) { return lib->Bus[Index(d)].Bus; },
    [](libusb_device* d) { return lib->Bus[Index(d)].Address; },
    [](libusb_device* d, libusb_device_descriptor* desc) {
      desc->idVendor = lib->Bus[Index(d)].Vendor;
      desc->idProduct = lib->Bus[Index(d)].Product;
      return 0;
    },
    [](libusb_device* d, libusb_device_handle** h) {
      // A nonzero OpenResult fails the open without counting it. A successful open uses the device
      // pointer itself as the handle.
      if (lib->OpenResult) return lib->OpenResult;
      ++lib->Opened;
      *h = reinterpret_cast<libusb_device_handle*>(d);
      return 0;
    },
    [](libusb_device_handle*) { ++lib->Closed; },
    [](libusb_device_handle*, int) { return lib->ClaimResult; },
    [](libusb_device_handle*, int) { ++lib->Released; return 0; },
    [](libusb_device_handle*, uint8_t type, uint8_t request, uint16_t value, uint16_t index,
       unsigned char* data, uint16_t length, unsigned int) {
      ControlCall call{type, request, value, index, length, {}};
      if (!(type & 0x80)) call.Data.assign(data, data + length);
      lib->Controls.push_back(call);
      // A forced result wins over the normal answer, but the call is still recorded first.
      if (lib->ControlResult != -1000) return lib->ControlResult;
      if (!(type & 0x80)) return int(length);
      // A read gets at most `length` bytes of ControlAnswer and returns how many it got. For
      // example, {0xAB, 0xCD} asked for with length 4 yields 2.
      const size_t n = std::min<size_t>(length, lib->ControlAnswer.size());
      std::copy_n(lib->ControlAnswer.begin(), n, data);
      return int(n);
    },
    [](libusb_device_handle*, unsigned char endpoint, unsigned char* data, int length,
       int* transferred, unsigned int) {
      // An IN transfer reports the bytes it copied even when BulkResult is an error, so a
      // timed-out read can still deliver data. An OUT transfer reports its full length only when
      // BulkResult is 0.
      BulkCall call{endpoint, {}, length};
      if (!(endpoint & 0x80)) call.Data.assign(data, data + length);
      lib->Bulks.push_back(call);
      *transferred = 0;
      if (endpoint & 0x80) {
        const size_t n = std::min<size_t>(length, lib->BulkAnswer.size());
        std::copy_n(lib->BulkAnswer.begin(), n, data);
        *transferred = int(n);
      } else if (lib->BulkResult == 0) {
        *transferred = length;
      }
      return lib->BulkResult;
    },
    [](uint32_t) { return int(lib->Hotplug); },
    [](libusb_context*, int events, int, int vendor, int product, int, libusb_hotplug_callback_fn fn,
       void* data, libusb_hotplug_callback_handle* handle) {
      // Registration records the events and ids asked for, plus the callback, and hands back a
      // fixed handle.
      lib->HotplugEvents = events;
      lib->HotplugVendor = vendor;
      lib->HotplugProduct = product;
      lib->Callback = fn;
      lib->CallbackData = data;
      *handle = 7;
      return 0;
    },
    [](libusb_context*, libusb_hotplug_callback_handle) { lib->Deregistered = true; },
    [](libusb_context*, timeval*, int*) { return 0; },
    [](int code) { return code == LIBUSB_ERROR_IO ? "Input/Output Error" : "Other error"; },
};

class LibUsb : public ::testing::Test {
 protected:
  void SetUp() override {
    // Two units carry the default ids 0x1209/0x7D1C, at 1/4 and 3/12, and one at 1/5 carries other
    // ids, so a listing shows which ids were matched.
    lib = &state;
    state.Bus = {{1, 4, 0x1209, 0x7D1C}, {1, 5, 0x046D, 0xC077}, {3, 12, 0x1209, 0x7D1C}};
  }
  void TearDown() override { lib = nullptr; }
  FakeLibUsb state;
};

TEST_F(LibUsb, ListsOnlyUnitsWithTheConfiguredIds) {
  // Empty ids mean the defaults, so the units at 1/4 and 3/12 are listed and 1/5 is not. The
  // second port overwrites the fake's hot-plug record, which is why its ids show there.
  TLibUsbPort port({}, kFakeApi);
  std::vector<std::string> paths;
  ASSERT_TRUE(port.ListDevices(paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/bus/usb/001/004", "/dev/bus/usb/003/012"}));

  TLibUsbPort other({0x046D, 0xC077}, kFakeApi);
  ASSERT_TRUE(other.ListDevices(paths));
  EXPECT_EQ(paths, (std::vector<std::string>{"/dev/bus/usb/001/005"}));
  EXPECT_EQ(lib->HotplugVendor, 0x046D) << "hot-plug watches the same ids";
  EXPECT_EQ(lib->HotplugProduct, 0xC077);
}

TEST_F(LibUsb, DriverRequestsBecomeVendorControlTransfers) {
  TLibUsbPort port({}, kFakeApi);
  const TUsbHandle unit = port.OpenUnit("/dev/bus/usb/001/004");
  ASSERT_NE(unit, 0);
  // The low byte of each driver function becomes the request (0x804 gives 0x04). Calls without
  // output go as type 0x41 with the input as payload, and calls with output go as 0xC1 sized to
  // the output. The first input byte of 0x803 becomes the value 3.
  struct Case {
    uint16_t function;
    std::vector<uint8_t> input;
    size_t outputSize;
    ControlCall expected;
  } cases[] = {
      {0x804, {0, 1, 0, 0}, 0, {0x41, 0x04, 0, 0, 4, {0, 1, 0, 0}}},
      {0x806, {0, 0, 0, 0}, 0, {0x41, 0x06, 0, 0, 4, {0, 0, 0, 0}}},
      {0x81B, {0x12, 0x02, 0x20}, 0, {0x41, 0x1B, 0, 0, 3, {0x12, 0x02, 0x20}}},
      {0x80B, {0x06}, 0, {0x41, 0x0B, 0, 0, 1, {0x06}}},
      {0x803, {3, 0, 0, 0}, 1024, {0xC1, 0x03, 3, 0, 1024, {}}},
      {0x800, {}, 4, {0xC1, 0x00, 0, 0, 4, {}}},
      {0x808, {}, 16, {0xC1, 0x08, 0, 0, 16, {}}},
      {0x81A, {}, 28, {0xC1, 0x1A, 0, 0, 28, {}}},
  };
  lib->ControlAnswer = {0xAB, 0xCD};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.function);
    lib->Controls.clear();
    std::vector<uint8_t> out(c.outputSize);
    // Starts at 99 so that an expected 0 proves the port wrote it.
    size_t returned = 99;
    ASSERT_TRUE(port.Control(unit, c.function, c.input, out, returned));
    ASSERT_EQ(lib->Controls.size(), 1u);
    const ControlCall& got = lib->Controls[0];
    EXPECT_EQ(got.Type, c.expected.Type);
    EXPECT_EQ(got.Request, c.expected.Request);
    EXPECT_EQ(got.Value, c.expected.Value);
    EXPECT_EQ(got.Index, c.expected.Index);
    EXPECT_EQ(got.Length, c.expected.Length);
    EXPECT_EQ(got.Data, c.expected.Data);
    // Reads return the 2 bytes of ControlAnswer even when more were asked for; writes return 0.
    EXPECT_EQ(returned, c.outputSize ? 2u : 0u);
    if (c.outputSize) {
      EXPECT_EQ(out[1], 0xCD);
    }
  }
}

TEST_F(LibUsb, PipesAreTheBulkEndpointsAndATimedOutReadIsShort) {
  TLibUsbPort port({}, kFakeApi);
  const std::string path = "/dev/bus/usb/001/004";
  const TUsbHandle unit = port.OpenUnit(path);
  // Write pipes map to endpoint 0x04 and read pipes to 0x85, all on the unit's one libusb handle.
  const TUsbHandle out = port.OpenPipe(path, TUsbPipe::Write);
  const TUsbHandle in = port.OpenPipe(path, TUsbPipe::Read);
  ASSERT_TRUE(unit && out && in);
  EXPECT_EQ(lib->Opened, 1) << "one libusb handle serves the unit and its pipes";

  const std::vector<uint8_t> block = {1, 2, 3};
  EXPECT_TRUE(port.WritePipe(out, block));
  ASSERT_EQ(lib->Bulks.size(), 1u);
  EXPECT_EQ(lib->Bulks[0].Endpoint, 0x04);
  EXPECT_EQ(lib->Bulks[0].Data, block);

  std::vector<uint8_t> buffer(256);
  size_t got = 0;
  lib->BulkAnswer = {9, 9, 9, 9, 9};
  // A timeout that still delivered bytes counts as success with those 5 bytes, although 256 were
  // asked for.
  lib->BulkResult = LIBUSB_ERROR_TIMEOUT;
  EXPECT_TRUE(port.ReadPipe(in, buffer, got));
  EXPECT_EQ(lib->Bulks[1].Endpoint, 0x85);
  EXPECT_EQ(lib->Bulks[1].Length, 256);
  EXPECT_EQ(got, 5u);

  EXPECT_FALSE(port.WritePipe(in, block)) << "a pipe is used only in its own direction";
  EXPECT_FALSE(port.ReadPipe(out, buffer, got));

  // Closing pipes leaves the libusb handle open. Only closing the unit releases the interface and
  // closes the handle, once each.
  port.Close(in);
  port.Close(out);
  EXPECT_EQ(lib->Closed, 0);
  port.Close(unit);
  EXPECT_EQ(lib->Closed, 1);
  EXPECT_EQ(lib->Released, 1);
}

TEST_F(LibUsb, EachOfUnitAndPipesOpensOnceAndUnknownPathsFail) {
  TLibUsbPort port({}, kFakeApi);
  const std::string path = "/dev/bus/usb/001/004";
  ASSERT_NE(port.OpenUnit(path), 0);
  // A second open of an open path fails with the in-use text. The path at 1/5 exists on the bus
  // but has foreign ids, so it reads as detached.
  EXPECT_EQ(port.OpenUnit(path), 0);
  EXPECT_EQ(port.LastError(), "The unit is in use by another program.");
  EXPECT_EQ(port.OpenUnit("/dev/bus/usb/001/005"), 0) << "not one of ours";
  EXPECT_EQ(port.LastError(), "The unit is no longer attached.");
}

TEST_F(LibUsb, FailuresGiveTextsAUserCanActOn) {
  // Each case forces one library result before the port is built. Permission failures on open name
  // the path and the udev rule, and control errors map to fixed texts. Anything else is shown as
  // "USB error: " followed by the library's own name for the code, taken from the table's last
  // entry.
  struct Case {
    const char* name;
    int open, control, bulk;
    std::string text;
  } cases[] = {
      {"permission", LIBUSB_ERROR_ACCESS, -1000, 0,
       "No permission to use the unit at /dev/bus/usb/001/004. Install the udev rule "
       "udev/60-tavraicd.rules of the program folder into /etc/udev/rules.d, then unplug and "
       "replug the unit."},
      {"unplugged", 0, LIBUSB_ERROR_NO_DEVICE, 0, "The unit is no longer attached."},
      {"control timeout", 0, LIBUSB_ERROR_TIMEOUT, 0, "The unit did not answer in time."},
      {"bulk fault", 0, -1000, LIBUSB_ERROR_IO, "USB error: Input/Output Error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    state.OpenResult = c.open;
    state.ControlResult = c.control;
    state.BulkResult = c.bulk;
    TLibUsbPort port({}, kFakeApi);
    const std::string path = "/dev/bus/usb/001/004";
    const TUsbHandle unit = port.OpenUnit(path);
    if (c.open) {
      EXPECT_EQ(unit, 0);
    } else {
      const TUsbHandle out = port.OpenPipe(path, TUsbPipe::Write);
      std::vector<uint8_t> answer(4);
      size_t returned = 0;
      // Bulk cases exercise a pipe write; the others exercise request 0x800 on the unit.
      if (c.bulk)
        EXPECT_FALSE(port.WritePipe(out, std::vector<uint8_t>{1}));
      else
        EXPECT_FALSE(port.Control(unit, 0x800, {}, answer, returned));
    }
    EXPECT_EQ(port.LastError(), c.text);
  }
}

TEST_F(LibUsb, HotplugEventsReachTheHandlerOutsideTheLibrarysCallback) {
  TLibUsbPort port({}, kFakeApi);
  ASSERT_TRUE(port.HotplugSupported());
  // The port registers for both arrival and departure.
  EXPECT_EQ(lib->HotplugEvents,
            LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
  int calls = 0;
  port.SetHotplugHandler([&] { ++calls; });
  // The event fires inside the library's callback, but the handler runs only from ProcessEvents,
  // and only once per event.
  lib->Callback(nullptr, Dev(0), LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, lib->CallbackData);
  EXPECT_EQ(calls, 0);
  port.ProcessEvents(0);
  EXPECT_EQ(calls, 1);
  port.ProcessEvents(0);
  EXPECT_EQ(calls, 1);

  // Without hot-plug capability the port must not register at all, so the recorded callback stays
  // null.
  state.Hotplug = false;
  lib->Callback = nullptr;
  TLibUsbPort without({}, kFakeApi);
  EXPECT_FALSE(without.HotplugSupported());
  EXPECT_EQ(lib->Callback, nullptr);
}

TEST_F(LibUsb, OpeningWithoutPermissionNamesTheUdevRuleInTheErrorBox) {
  state.OpenResult = LIBUSB_ERROR_ACCESS;
  TLibUsbPort port({}, kFakeApi);
  std::vector<std::string> errors;
  TIcdHost host;
  int64_t now = 0;
  // Each wait advances the fake clock by at least 1 ms, so the transport's timed loops end without
  // real time passing.
  host.NowMs = [&] { return now; };
  host.ProcessEvents = [&](int ms) { now += std::max(ms, 1); };
  host.ShowError = [&](const std::string& t) { errors.push_back(t); };
  TUsbTransport transport(port, host);
  transport.ProcessEvents();
  // Both default-id units are listed, but the one that cannot be opened gets an empty DeviceText.
  // Opening then fails with a single error box that carries the permission text after the general
  // driver hint.
  ASSERT_EQ(transport.Devices().size(), 2u);
  EXPECT_EQ(transport.Devices()[0].DeviceText, "") << "an unopenable unit is skipped";
  EXPECT_FALSE(transport.OpenDevice());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("drivers are correctly installed.1\r\nNo permission"), std::string::npos)
      << errors[0];
  EXPECT_NE(errors[0].find("60-tavraicd.rules"), std::string::npos);
}

TEST(UsbIds, SettingsOverrideTheIdsOnlyWithValidNumbers) {
  // Ids come from the [TavraICD] section, with section and key names in any case, in hex or
  // decimal (4660 is 0x1234). Each id falls back to its default on its own. Values over 16 bits,
  // non-numbers, zero and negatives all fall back.
  struct Case {
    const char* ini;
    uint16_t vendor, product;
  } cases[] = {
      {"", 0x1209, 0x7D1C},
      {"[TavraICD]\nUsbVendorId=0x04D9\nUsbProductId=4660\n", 0x04D9, 0x1234},
      {"[tavraicd]\nusbvendorid=0x1234\n", 0x1234, 0x7D1C},
      {"[TavraICD]\nUsbVendorId=0x10000\nUsbProductId=abc\n", 0x1209, 0x7D1C},
      {"[TavraICD]\nUsbVendorId=0\nUsbProductId=-5\n", 0x1209, 0x7D1C},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ini);
    TIniFile ini;
    ini.Parse(c.ini);
    const TUsbIds ids = UsbIdsFromSettings(ini);
    EXPECT_EQ(ids.VendorId, c.vendor);
    EXPECT_EQ(ids.ProductId, c.product);
  }
}

}  // namespace
}  // namespace dedavi
