// The transport against a scripted port: the unit list and its refresh, opening the unit and
// its pipes, framing, the command queues with their time-outs and answer distribution, and the
// identification exchanges.

#include <gtest/gtest.h>

#include <memory>

#include "icd/FakeUsbPort.h"
#include "icd/UsbTransport.h"

namespace dedavi {
namespace {

using testing::FakeCall;
using testing::FakeUnit;
using testing::FakeUsbPort;

// When an opening step fails, the message is this prefix, then the step number 1 to 3, a line
// break and the port's failure text.
const std::string kCannot = TUsbTransport::kCannotCommunicate;
std::vector<uint8_t> Bytes(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

// Make builds a transport over the fake port. Its host hooks read the port's clock, run port
// events and then onEvents, and collect ShowError texts in errors. The first ProcessEvents lists
// the units, so Devices is filled when Make returns.
class Transport : public ::testing::Test {
 protected:
  void Attach(const std::string& path, FakeUnit unit) { port.Units[path] = std::move(unit); }
  TUsbTransport& Make() {
    TIcdHost host;
    host.NowMs = [this] { return port.Now; };
    host.ProcessEvents = [this](int ms) {
      port.ProcessEvents(ms);
      if (onEvents) onEvents();
    };
    host.ShowError = [this](const std::string& t) { errors.push_back(t); };
    transport = std::make_unique<TUsbTransport>(port, host);
    transport->ProcessEvents();
    return *transport;
  }
  // Clearing the call log lets each test count only its own port calls.
  TUsbTransport& Opened() {
    Attach("/dev/bus/usb/001/004", {"TavraICD", "", 0x01020003, {2026, 12, 1, 8, 0, 0, 0}});
    TUsbTransport& t = Make();
    EXPECT_TRUE(t.OpenDevice());
    port.Calls.clear();
    return t;
  }

  FakeUsbPort port;
  // onEvents runs inside each wait of the transport, so a test can act while a queue entry is
  // still running.
  std::function<void()> onEvents;  // what the event loop runs while the transport waits
  std::vector<std::string> errors;
  std::unique_ptr<TUsbTransport> transport;
};

// Families 0 and 1 take the one-byte prefixes 0x12 and 0x13. Families 2..7 take 0x09 plus a byte
// running 4, 3, 2, 1, 0, then 5. The command follows, and spaces pad the packet to 30 bytes.
TEST(PacketFraming, PrefixCommandAndSpacesFillThirtyBytes) {
  struct Case {
    int family;
    std::vector<uint8_t> prefix;
  } cases[] = {{0, {0x12}},       {1, {0x13}},       {2, {0x09, 4}}, {3, {0x09, 3}},
               {4, {0x09, 2}},    {5, {0x09, 1}},    {6, {0x09, 0}}, {7, {0x09, 5}}};
  const std::vector<uint8_t> command = {0x04, 0x00, 0x00, 0x30};
  for (const Case& c : cases) {
    std::vector<uint8_t> expected = c.prefix;
    expected.insert(expected.end(), command.begin(), command.end());
    expected.resize(30, 0x20);
    EXPECT_EQ(TUsbTransport::FramePacket(c.family, command), expected) << "family " << c.family;
  }
  // A command that leaves no room, an empty one, an unknown family: nothing is framed.
  EXPECT_TRUE(TUsbTransport::FramePacket(0, std::vector<uint8_t>(29, 1)).size() == 30);
  // Family 0's one-byte prefix plus 29 bytes fills exactly 30, while family 7's two-byte prefix
  // would need 31, so nothing is framed.
  EXPECT_TRUE(TUsbTransport::FramePacket(7, std::vector<uint8_t>(29, 1)).empty());
  EXPECT_TRUE(TUsbTransport::FramePacket(0, {}).empty());
  // Only families 0..7 have a prefix.
  EXPECT_TRUE(TUsbTransport::FramePacket(8, command).empty());
}

TEST_F(Transport, NewestUnitIsCurrentAndUnpluggingItSelectsTheOther) {
  // Listed first, yet connected last: the unit's own time decides.
  Attach("/dev/bus/usb/001/004", {"TavraICD", "", 0x02000001, {2026, 12, 1, 9, 30, 0, 0}});
  // The unit with the later time fields is current even though it is listed first, and Devices
  // keeps the listing order.
  Attach("/dev/bus/usb/001/007", {"TavraICD", "SN 17", 0x0102002A, {2026, 12, 1, 8, 0, 0, 0}});
  TUsbTransport& t = Make();
  ASSERT_EQ(t.Devices().size(), 2u);
  EXPECT_EQ(t.Devices()[0].DevicePath, "/dev/bus/usb/001/004");
  EXPECT_TRUE(t.Devices()[0].Selected);
  EXPECT_FALSE(t.Devices()[1].Selected);
  EXPECT_EQ(t.Devices()[0].DeviceText, "TavraICD");
  EXPECT_EQ(t.Devices()[1].DeviceText, "TavraICD   - SN 17");
  // The label is the top byte, then the next byte as two digits, then the low 16 bits as five
  // decimal digits. For example, 0x0102002A gives 1.02.00042.
  EXPECT_EQ(t.VersionLabel(), "WDM Internal Version: 2.00.00001");
  EXPECT_TRUE(port.OpenHandles.empty()) << "the query closes its handle";

  // A hotplug only takes effect on the next ProcessEvents, which then selects the remaining unit.
  port.Units.erase("/dev/bus/usb/001/004");
  port.Hotplug();
  t.ProcessEvents();
  ASSERT_EQ(t.Devices().size(), 1u);
  EXPECT_TRUE(t.Devices()[0].Selected);
  EXPECT_EQ(t.VersionLabel(), "WDM Internal Version: 1.02.00042");

  port.Units.clear();
  port.Hotplug();
  t.ProcessEvents();
  EXPECT_TRUE(t.Devices().empty());
  // With no units the version reads as zero, and opening fails without an error text.
  EXPECT_EQ(t.VersionLabel(), "WDM Internal Version: 0.00.00000");
  EXPECT_FALSE(t.OpenDevice());
  EXPECT_TRUE(errors.empty());
}

TEST_F(Transport, KnownUnitsKeepTheirDataAndAFailedListingChangesNothing) {
  Attach("/dev/bus/usb/001/004", {"TavraICD", "", 0x01000000, {}});
  TUsbTransport& t = Make();
  // Had the unit been queried again, this change would alter DeviceText.
  port.Units["/dev/bus/usb/001/004"].String2 = "changed";
  port.ListFails = true;
  port.Hotplug();
  t.ProcessEvents();
  ASSERT_EQ(errors.size(), 1u);
  // The failed listing is reported once and leaves the known list in place.
  EXPECT_EQ(errors[0], "SetupDiGetClassDevs\r\nInput/output error");
  port.ListFails = false;
  port.Hotplug();
  t.ProcessEvents();
  ASSERT_EQ(t.Devices().size(), 1u);
  EXPECT_EQ(t.Devices()[0].DeviceText, "TavraICD") << "a queried unit is not queried again";
}

TEST_F(Transport, OpeningSendsTheSetupRequestsInOrder) {
  Attach("/dev/bus/usb/001/004", {"TavraICD", "", 0, {}});
  TUsbTransport& t = Make();
  port.Calls.clear();
  ASSERT_TRUE(t.OpenDevice());
  EXPECT_TRUE(t.IsOpen());
  // Three setup requests follow the opening, in a fixed order. The last one carries 32 as four
  // bytes, low byte first.
  ASSERT_EQ(port.Calls.size(), 3u);
  EXPECT_EQ(port.Calls[0].Function, 0x806);
  EXPECT_EQ(port.Calls[0].Input, Bytes({0, 0, 0, 0}));
  EXPECT_EQ(port.Calls[1].Function, 0x805);
  EXPECT_EQ(port.Calls[1].Input, Bytes({0, 0, 0, 0}));
  EXPECT_EQ(port.Calls[2].Function, 0x804);
  EXPECT_EQ(port.Calls[2].Input, Bytes({32, 0, 0, 0}));
  // Three handles are open: the unit and the pipes 0 and 1 that the next test breaks as steps 2
  // and 3.
  EXPECT_EQ(port.OpenHandles.size(), 3u);
  t.CloseDevice();
  EXPECT_FALSE(t.IsOpen());
  EXPECT_TRUE(port.OpenHandles.empty());
}

TEST_F(Transport, AFailedOpeningStepNamesItsStepAndLeavesNothingOpen) {
  const std::string path = "/dev/bus/usb/001/004";
  struct Case {
    const char* step;
    std::function<void(FakeUsbPort&)> breakIt;
  } cases[] = {
      {"1", [&](FakeUsbPort& p) { p.UnopenablePaths.insert(path); }},
      {"2", [&](FakeUsbPort& p) { p.UnopenablePipes.insert({path, 0}); }},
      {"3", [&](FakeUsbPort& p) { p.UnopenablePipes.insert({path, 1}); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step);
    // Each case gets a fresh port, so only its own break applies.
    port = FakeUsbPort();
    errors.clear();
    Attach(path, {"TavraICD", "", 0, {}});
    TUsbTransport& t = Make();
    // The break comes after Make, so the unit is still listed and only OpenDevice meets it.
    c.breakIt(port);
    port.FailureText = "Permission denied";
    EXPECT_FALSE(t.OpenDevice());
    EXPECT_FALSE(t.IsOpen());
    EXPECT_TRUE(port.OpenHandles.empty());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], kCannot + c.step + "\r\nPermission denied");
  }
}

// A failed setup request reports the driver error, not a numbered step, and still closes every
// handle.
TEST_F(Transport, AFailedSetupRequestClosesTheUnit) {
  Attach("/dev/bus/usb/001/004", {"TavraICD", "", 0, {}});
  TUsbTransport& t = Make();
  port.FailingFunctions.insert(0x805);
  EXPECT_FALSE(t.OpenDevice());
  EXPECT_FALSE(t.IsOpen());
  EXPECT_TRUE(port.OpenHandles.empty());
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error in call to Device driver\r\nInput/output error");
}

TEST_F(Transport, StatusArrivingInPiecesIsCollected) {
  TUsbTransport& t = Opened();
  // Status arrives in chunks, including an empty one, and is collected until the 3 requested bytes
  // are in. The first byte becomes Result.
  port.StatusChunks[0x81A] = {{0x00, 0xAA}, {}, {0xBB}};
  ASSERT_TRUE(t.QueuePacket(0, Bytes({0x06}), 3, 0));
  EXPECT_TRUE(t.ExecuteQueue(TIcdChannel::Command));
  EXPECT_EQ(t.QueueCount(TIcdChannel::Command), 0u);
  EXPECT_EQ(t.Answers(0).Result, 0x00);
  // The status bytes after the first stay for the family driver.
  EXPECT_EQ(t.ReplyBuffer(TIcdChannel::Command)[0], 0xAA);
  EXPECT_EQ(t.ReplyBuffer(TIcdChannel::Command)[1], 0xBB);
  // Bytes past the collected status read 0xFF.
  EXPECT_EQ(t.ReplyBuffer(TIcdChannel::Command)[2], 0xFF);
  std::vector<uint8_t> sent = TUsbTransport::FramePacket(0, Bytes({0x06}));
  EXPECT_EQ(port.Calls[0].Function, 0x81B);
  EXPECT_EQ(port.Calls[0].Input, sent);
  EXPECT_TRUE(errors.empty());
}

// Only one of two status bytes arrives. After about 2000 ms on the port's clock the run fails,
// drops the whole queue and never sends the second packet.
TEST_F(Transport, NoStatusWithinTwoSecondsTimesOutAndDropsTheQueue) {
  TUsbTransport& t = Opened();
  port.StatusChunks[0x81A] = {{0x00}};  // one byte of two, then silence
  ASSERT_TRUE(t.QueuePacket(1, Bytes({0x02}), 2, 0));
  ASSERT_TRUE(t.QueuePacket(1, Bytes({0x05}), 1, 5));
  const int64_t start = port.Now;
  EXPECT_FALSE(t.ExecuteQueue(TIcdChannel::Command));
  EXPECT_EQ(t.QueueCount(TIcdChannel::Command), 0u);
  EXPECT_GE(port.Now - start, 2000);
  EXPECT_LT(port.Now - start, 2200);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Device's response is timeout !\r\n");
  const std::vector<uint16_t> functions = port.Functions();
  EXPECT_EQ(std::count(functions.begin(), functions.end(), 0x81B), 1)
      << "the second packet was never sent";
}

// Failures in sending, status, pipe read or transfer size all give the same driver error and empty
// the queue. The first entry asks for 256 data bytes, so the pipe-read path, and with it the
// transfer-size calls, is taken.
TEST_F(Transport, TransferFaultsGiveTheDriverErrorAndDropTheQueue) {
  struct Case {
    const char* name;
    std::function<void(FakeUsbPort&)> breakIt;
  } cases[] = {
      {"send", [](FakeUsbPort& p) { p.FailingFunctions.insert(0x81B); }},
      {"status", [](FakeUsbPort& p) { p.FailingFunctions.insert(0x81A); }},
      {"pipe read", [](FakeUsbPort& p) { p.PipeReadFails = true; }},
      {"transfer size", [](FakeUsbPort& p) { p.FailingFunctions.insert(0x804); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    port = FakeUsbPort();
    errors.clear();
    TUsbTransport& t = Opened();
    c.breakIt(port);
    port.FailureText = "No such device (it may have been disconnected)";
    port.StatusChunks[0x81A] = {{0x00}};
    ASSERT_TRUE(t.QueuePacket(0, Bytes({0x04, 0, 0, 0x30}), 1, 256));
    ASSERT_TRUE(t.QueuePacket(0, Bytes({0x02}), 1, 0));
    EXPECT_FALSE(t.ExecuteQueue(TIcdChannel::Command));
    EXPECT_EQ(t.QueueCount(TIcdChannel::Command), 0u);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0],
              "Error in call to Device driver\r\nNo such device (it may have been disconnected)");
  }
}

// The first wait of the running entry calls onEvents. There the count still includes that entry,
// and closing the unit then running the queue again drops it, so the outer run returns false.
TEST_F(Transport, StoppingWhileAnEntryRunsEndsTheExecutionCleanly) {
  TUsbTransport& t = Opened();
  port.StatusChunks[0x81A] = {{0x00}, {0x00}};
  ASSERT_TRUE(t.QueuePacket(0, Bytes({0x02}), 1, 0));
  ASSERT_TRUE(t.QueuePacket(0, Bytes({0x05}), 1, 0));
  size_t queuedDuringRun = 0;
  bool stopped = false;
  onEvents = [&] {
    if (stopped) return;
    stopped = true;
    queuedDuringRun = t.QueueCount(TIcdChannel::Command);
    // The user stops debugging; its own execution finds the unit closed and drops the queue.
    t.CloseDevice();
    t.ExecuteQueue(TIcdChannel::Command);
  };
  EXPECT_FALSE(t.ExecuteQueue(TIcdChannel::Command));
  EXPECT_EQ(queuedDuringRun, 2u) << "the running entry still counts, so polls keep waiting";
  EXPECT_EQ(t.QueueCount(TIcdChannel::Command), 0u);
  ASSERT_EQ(errors.size(), 1u);
  // Only the prefix is checked, since the text after it comes from the port.
  EXPECT_EQ(errors[0].rfind("Error in call to Device driver\r\n", 0), 0u);
}

// Packets are queued while the unit is closed, but running the queue drops them without any port
// call.
TEST_F(Transport, NothingIsSentWhileNoUnitIsOpen) {
  Attach("/dev/bus/usb/001/004", {"TavraICD", "", 0, {}});
  TUsbTransport& t = Make();
  port.Calls.clear();
  ASSERT_TRUE(t.QueuePacket(0, Bytes({0x02}), 1, 0));
  EXPECT_FALSE(t.ExecuteQueue(TIcdChannel::Command));
  EXPECT_EQ(t.QueueCount(TIcdChannel::Command), 0u);
  EXPECT_TRUE(port.Calls.empty());
  EXPECT_FALSE(t.WritePipe(Bytes({1, 2})));
  EXPECT_TRUE(port.Calls.empty());
}

// The pipe gives 100 of the 256 asked bytes and then stays silent. After at least 1000 ms the
// short read is accepted, and bytes 100 onward keep their earlier 0x55.
TEST_F(Transport, ShortPipeDataIsAcceptedAndKeepsTheRestOfTheBuffer) {
  TUsbTransport& t = Opened();
  t.Answers(0).Data.fill(0x55);
  port.StatusChunks[0x81A] = {{0x00}};
  port.PipeChunks = {std::vector<uint8_t>(100, 0x11)};  // then nothing for the rest of the second
  ASSERT_TRUE(t.QueuePacket(0, Bytes({0x04, 0, 0, 0x30}), 1, 256));
  const int64_t start = port.Now;
  EXPECT_TRUE(t.ExecuteQueue(TIcdChannel::Command));
  EXPECT_TRUE(errors.empty());
  EXPECT_GE(port.Now - start, 1000);
  EXPECT_EQ(t.Answers(0).Data[99], 0x11);
  EXPECT_EQ(t.Answers(0).Data[100], 0x55);
  // Transfer size 256 around the pipe read, 32 after it.
  std::vector<FakeCall>& c = port.Calls;
  // The transfer size goes out low byte first: {0, 1, 0, 0} is 256 for the pipe read, and {32, 0,
  // 0, 0} restores 32 afterwards.
  auto first = std::find_if(c.begin(), c.end(), [](auto& x) { return x.Function == 0x804; });
  ASSERT_NE(first, c.end());
  EXPECT_EQ(first->Input, Bytes({0, 1, 0, 0}));
  EXPECT_EQ(c.back().Function, 0x804);
  EXPECT_EQ(c.back().Input, Bytes({32, 0, 0, 0}));
}

TEST_F(Transport, PipeDataInPiecesFillsTheBufferInOrder) {
  TUsbTransport& t = Opened();
  port.StatusChunks[0x81A] = {{0x07}};
  port.PipeChunks = {{1, 2, 3}, {4, 5}};
  ASSERT_TRUE(t.QueuePacket(1, Bytes({0x05}), 1, 5));
  // SetFamily comes after queuing but before running, and family 1's answer area receives the
  // reply.
  t.SetFamily(1);
  EXPECT_TRUE(t.ExecuteQueue(TIcdChannel::Command));
  EXPECT_EQ(t.Answers(1).Result, 0x07);
  EXPECT_EQ(std::vector<uint8_t>(t.Answers(1).Data.begin(), t.Answers(1).Data.begin() + 5),
            Bytes({1, 2, 3, 4, 5}));
  EXPECT_EQ(t.Answers(0).Result, 0) << "only the current family's areas receive answers";
}

TEST_F(Transport, AnswersGoWhereEachPacketCodeSends) {
  // PIC16F/PIC18F codes 1,2,3,6 take only the result byte; 4,5,16 also the pipe data.
  // PIC18FJ code 4 additionally keeps all its status bytes.
  struct Case {
    // Each row gives the family and code, whether pipe data is stored and whether all status bytes
    // are kept in Status.
    int family;
    uint8_t code;
    bool data;
    bool status;
  } cases[] = {{0, 1, false, false}, {0, 6, false, false}, {0, 4, true, false},
               {1, 16, true, false}, {7, 7, false, false}, {7, 4, true, true},
               {7, 5, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "family " << c.family << " code " << int(c.code));
    port = FakeUsbPort();
    TUsbTransport& t = Opened();
    t.SetFamily(c.family);
    port.StatusChunks[0x81A] = {{0x03, 0x44, 0x45}};
    port.PipeChunks = {{0x99, 0x98}};
    ASSERT_TRUE(t.QueuePacket(c.family, Bytes({c.code}), 3, c.data ? 2 : 0));
    EXPECT_TRUE(t.ExecuteQueue(TIcdChannel::Command));
    EXPECT_EQ(t.Answers(c.family).Result, 0x03);
    EXPECT_EQ(t.Answers(c.family).Data[0], c.data ? 0x99 : 0x00);
    EXPECT_EQ(t.Answers(c.family).Status, c.status ? Bytes({0x03, 0x44, 0x45}) : Bytes({}));
    // In every row the status bytes after the first stay in the reply buffer.
    EXPECT_EQ(t.ReplyBuffer(TIcdChannel::Command)[0], 0x44);
  }
}

TEST_F(Transport, WritePipeSetsTheTransferSizeAroundTheWrite) {
  TUsbTransport& t = Opened();
  EXPECT_TRUE(t.WritePipe(Bytes({9, 8, 7})));
  ASSERT_EQ(port.Calls.size(), 3u);
  // The pipe write is set up the same way as a pipe read: 256 before it, the raw bytes with no
  // framing, then 32.
  EXPECT_EQ(port.Calls[0].Input, Bytes({0, 1, 0, 0}));
  EXPECT_EQ(port.Calls[1].Function, 0);
  EXPECT_EQ(port.Calls[1].Input, Bytes({9, 8, 7}));
  EXPECT_EQ(port.Calls[2].Input, Bytes({32, 0, 0, 0}));

  // A failed pipe write also drops the queued packet and reports the driver error.
  port.PipeWriteFails = true;
  ASSERT_TRUE(t.QueuePacket(0, Bytes({0x02}), 1, 0));
  EXPECT_FALSE(t.WritePipe(Bytes({1})));
  EXPECT_EQ(t.QueueCount(TIcdChannel::Command), 0u);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0], "Error in call to Device driver\r\nInput/output error");
}

TEST_F(Transport, QueueRejectsEntriesItCannotCarry) {
  TUsbTransport& t = Opened();
  // An empty command and a 64-byte one are refused, as are 2049 status bytes and 257 pipe bytes.
  // Only the 63-byte entry is queued.
  EXPECT_FALSE(t.QueueCommand(TIcdChannel::Command, {}, 0, 0));
  EXPECT_FALSE(t.QueueCommand(TIcdChannel::Command, std::vector<uint8_t>(64, 1), 0, 0));
  EXPECT_TRUE(t.QueueCommand(TIcdChannel::Command, std::vector<uint8_t>(63, 1), 0, 0));
  EXPECT_FALSE(t.QueueCommand(TIcdChannel::Command, Bytes({1}), 2049, 0));
  EXPECT_FALSE(t.QueueCommand(TIcdChannel::Command, Bytes({1}), 0, 257));
  EXPECT_EQ(t.QueueCount(TIcdChannel::Command), 1u);
}

// A device information block: version, a numeric item, an unknown byte, the text item.
std::vector<uint8_t> InfoBlock(const std::string& text) {
  std::vector<uint8_t> b = {1, 0, 0, 0, 1, 2, 0x12, 0x34, 0x77};
  // The byte 5 precedes the text's length and the text itself.
  b.push_back(5);
  b.push_back(uint8_t(text.size()));
  b.insert(b.end(), text.begin(), text.end());
  // 255 ends the items, and 0xFF pads the block to 1024 bytes, four pipe transfers of 256.
  b.push_back(255);
  b.resize(1024, 0xFF);
  return b;
}

TEST_F(Transport, DeviceInfoIsReadInFourPipeTransfersAndMatchedExactly) {
  TUsbTransport& t = Opened();
  const std::vector<uint8_t> block = InfoBlock("TavraICD-USB");
  // A status byte of 1 marks the information as available, which leads to the four reads {0x05, n}
  // for n = 0..3.
  port.StatusChunks[0x80A] = {{0x01}};
  for (int i = 0; i < 4; ++i)
    port.PipeChunks.push_back({block.begin() + 256 * i, block.begin() + 256 * (i + 1)});
  EXPECT_TRUE(t.ReadDeviceInfo("TavraICD-USB"));
  EXPECT_TRUE(t.DeviceInfoAvailable());
  EXPECT_TRUE(std::equal(block.begin(), block.end(), t.DeviceInfo().begin()));
  std::vector<std::vector<uint8_t>> sends;
  for (const FakeCall& c : port.Calls)
    if (c.Function == 0x80B) sends.push_back(c.Input);
  EXPECT_EQ(sends, (std::vector<std::vector<uint8_t>>{
                       {0x06}, {0x05, 0}, {0x05, 1}, {0x05, 2}, {0x05, 3}}));

  port.StatusChunks[0x80A] = {{0x01}};
  for (int i = 0; i < 4; ++i)
    port.PipeChunks.push_back({block.begin() + 256 * i, block.begin() + 256 * (i + 1)});
  // The name must match the block's text item in full.
  EXPECT_FALSE(t.ReadDeviceInfo("TavraICD")) << "a prefix is not a match";
}

TEST_F(Transport, UnavailableDeviceInfoIsNotRead) {
  TUsbTransport& t = Opened();
  port.StatusChunks[0x80A] = {{0x00}};
  EXPECT_FALSE(t.ReadDeviceInfo("TavraICD-USB"));
  // With status 0 the exchange stops after one send and its status read.
  EXPECT_EQ(port.Functions(), (std::vector<uint16_t>{0x80B, 0x80A}));
}

TEST_F(Transport, FirmwareNameStopsAtZeroAndVersionIsBigEndian) {
  TUsbTransport& t = Opened();
  std::vector<uint8_t> name = {'I', 'C', 'D', '-', 'F', 'W', 0, 'x'};
  name.resize(28, 'y');
  // The 28-byte name field is cut at its first zero byte. The next four bytes form the version,
  // most significant first, so 0x01, 0x02, 0x03, 0x04 gives 0x01020304.
  port.StatusChunks[0x81A] = {name, {0x01, 0x02, 0x03, 0x04}};
  EXPECT_TRUE(t.ReadFirmwareId());
  EXPECT_EQ(t.FirmwareName(), "ICD-FW");
  EXPECT_EQ(t.FirmwareVersion(), 0x01020304u);
  EXPECT_EQ(port.Calls[0].Input, Bytes({0x10, 0x01}));
}

}  // namespace
}  // namespace dedavi
