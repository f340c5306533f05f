/*
 * Talks to debugger units through a TUsbPort and keeps the device list current from hot-plug
 * events. It opens the selected unit with its two pipes and runs queued commands on two channels.
 * Each entry is sent by a control request, then answered by a polled status read and, optionally,
 * a pipe read. Distribute then walks the entry's command bytes and stores replies into the current
 * family's answers, consuming the status buffer as it goes. A failure while running a queue clears
 * that queue, and driver errors are shown through the host together with the port's error text.
 */
#include "icd/UsbTransport.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "icd/DeviceInfoBlock.h"

namespace dedavi {

namespace {

constexpr int64_t kStatusTimeoutMs = 2000;  // eight ticks of the 250 ms timer
constexpr int64_t kPipeReadWindowMs = 1000;
// Pipe transfers switch to 256 bytes only around pipe reads and writes, and go back to 32 while
// idle.
constexpr uint32_t kPipeTransferSize = 256;
constexpr uint32_t kIdleTransferSize = 32;

std::array<uint8_t, 4> LittleEndian(uint32_t v) {
  return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
}

// The driver's strings are UTF-16; texts here are 8-bit.
std::string FromUtf16(std::span<const uint8_t> bytes) {
  // Reads little-endian 16-bit units up to the first zero. An odd trailing byte is ignored, and
  // characters above 255 become '?'. For example, bytes 41 00 42 00 00 00 give "AB".
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const uint16_t c = bytes[i] | bytes[i + 1] << 8;
    if (c == 0) break;
    text += c < 256 ? char(c) : '?';
  }
  return text;
}

std::string TrimLineBreaks(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n')) s.pop_back();
  return s;
}

}  // namespace

// Unset host callbacks get defaults: a steady-clock millisecond counter, the port's own event
// processing, and stderr for errors. The first listing is taken at once.
TUsbTransport::TUsbTransport(TUsbPort& port, TIcdHost host) : port_(port), host_(std::move(host)) {
  if (!host_.NowMs)
    host_.NowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::steady_clock::now().time_since_epoch())
          .count();
    };
  if (!host_.ProcessEvents) host_.ProcessEvents = [this](int ms) { port_.ProcessEvents(ms); };
  if (!host_.ShowError) host_.ShowError = [](const std::string& text) { std::cerr << text << '\n'; };
  port_.SetHotplugHandler([this] { Enumerate(); });
  Enumerate();
}

// The handler is removed first, so the port no longer holds a callback into this object.
TUsbTransport::~TUsbTransport() {
  port_.SetHotplugHandler({});
  if (readPipe_) port_.Close(readPipe_);
  if (writePipe_) port_.Close(writePipe_);
  if (unit_) port_.Close(unit_);
}

// The port's error text is appended on its own line, with trailing line breaks trimmed.
void TUsbTransport::DriverError(const std::string& text) {
  host_.ShowError(text + "\r\n" + TrimLineBreaks(port_.LastError()));
}

// ---- device list ----

void TUsbTransport::Enumerate() {
  // Units no longer listed are dropped, and new paths are appended unqueried, stamped with local
  // time. Querying and sorting are left to ProcessEvents through refreshPending_, since this also
  // runs inside the hot-plug handler. A failed listing leaves the list unchanged.
  std::vector<std::string> paths;
  if (!port_.ListDevices(paths)) {
    DriverError(kListError);
    return;
  }
  std::erase_if(devices_, [&](const TDevice& d) {
    return std::find(paths.begin(), paths.end(), d.DevicePath) == paths.end();
  });
  for (const std::string& path : paths) {
    if (std::any_of(devices_.begin(), devices_.end(),
                    [&](const TDevice& d) { return d.DevicePath == path; }))
      continue;
    TDevice d;
    d.DevicePath = path;
    d.ConnectedAt = std::chrono::system_clock::now();
    devices_.push_back(d);
  }
  refreshPending_ = true;
}

// Refresh runs after the port's events have been delivered, so several hot-plug events in one call
// lead to a single refresh.
void TUsbTransport::ProcessEvents(int maxWaitMs) {
  port_.ProcessEvents(maxWaitMs);
  if (refreshPending_) {
    refreshPending_ = false;
    Refresh();
  }
}

void TUsbTransport::Refresh() {
  // Queried before sorting, so the connection times the units report decide the order at once;
  // otherwise the first listing's order would pick the current unit.
  for (TDevice& d : devices_)
    if (d.DeviceText.empty()) QueryDevice(d);
  // Newest connection comes first; the stable sort keeps listing order among equal times.
  std::stable_sort(devices_.begin(), devices_.end(),
                   [](const TDevice& a, const TDevice& b) { return a.ConnectedAt > b.ConnectedAt; });
  // If no unit is selected, the newest one becomes selected; a selection that is still listed is
  // kept.
  if (!devices_.empty() && std::none_of(devices_.begin(), devices_.end(),
                                        [](const TDevice& d) { return d.Selected; }))
    SelectDevice(0);
  // Once every unit is gone, the open unit handle is closed.
  if (devices_.empty() && unit_) {
    port_.Close(unit_);
    unit_ = 0;
  }
}

// A unit that fails to open keeps an empty text, so it is queried again on the next refresh; empty
// strings have the same effect.
void TUsbTransport::QueryDevice(TDevice& device) {
  const TUsbHandle unit = port_.OpenUnit(device.DevicePath);
  if (!unit) return;
  std::array<uint8_t, 1024> text{};
  size_t got = 0;
  auto readString = [&](uint32_t number) {
    got = 0;
    const auto in = LittleEndian(number);
    if (!port_.Control(unit, kFnString, in, text, got)) return std::string();
    // The returned count is clipped to the buffer and rounded down to whole 16-bit units.
    return FromUtf16(std::span(text).first(std::min(got, text.size()) & ~size_t(1)));
  };
  device.DeviceText = readString(2);
  const std::string s3 = readString(3);
  if (!s3.empty()) device.DeviceText += "   - " + s3;

  std::array<uint8_t, 16> when{};
  // The time comes as seven little-endian 16-bit words: year, month, day, hours, minutes, seconds
  // and milliseconds. An invalid date keeps the local stamp set by Enumerate.
  if (port_.Control(unit, kFnConnectedAt, {}, when, got) && got >= 14) {
    auto word = [&](int i) { return unsigned(when[2 * i] | when[2 * i + 1] << 8); };
    using namespace std::chrono;
    const year_month_day date{year(int(word(0))), month(word(1)), day(word(2))};
    if (date.ok())
      device.ConnectedAt = time_point_cast<system_clock::duration>(
          sys_days(date) + hours(word(3)) + minutes(word(4)) + seconds(word(5)) +
          milliseconds(word(6)));
  }
  std::array<uint8_t, 4> version{};
  // The version bytes are little-endian; VersionLabel splits the result into major.minor.build.
  if (port_.Control(unit, kFnDriverVersion, {}, version, got) && got >= 4)
    device.DriverVersion =
        version[0] | version[1] << 8 | version[2] << 16 | uint32_t(version[3]) << 24;
  port_.Close(unit);
}

// At most one unit is marked; an index past the end clears every mark.
void TUsbTransport::SelectDevice(size_t index) {
  for (size_t i = 0; i < devices_.size(); ++i) devices_[i].Selected = i == index;
}

// With no unit selected, the label shows 0.00.00000.
std::string TUsbTransport::VersionLabel() const {
  uint32_t v = 0;
  for (const TDevice& d : devices_)
    if (d.Selected) v = d.DriverVersion;
  char text[64];
  std::snprintf(text, sizeof text, "WDM Internal Version: %u.%02u.%05u", v >> 24, (v >> 16) & 0xFF,
                v & 0xFFFF);
  return text;
}

// ---- open and close ----

bool TUsbTransport::OpenDevice() {
  // Opens the unit, the write pipe and the read pipe in that order; the step number 1, 2 or 3 in
  // the error tells which open failed.
  auto selected = std::find_if(devices_.begin(), devices_.end(),
                               [](const TDevice& d) { return d.Selected; });
  if (selected == devices_.end()) return false;
  const std::string path = selected->DevicePath;
  // The port's error text is taken before the handles are closed, since a later call replaces it.
  auto fail = [&](const char* step) {
    const std::string system = TrimLineBreaks(port_.LastError());
    if (writePipe_) port_.Close(writePipe_);
    if (unit_) port_.Close(unit_);
    unit_ = writePipe_ = 0;
    host_.ShowError(std::string(kCannotCommunicate) + step + "\r\n" + system);
    return false;
  };
  if (!(unit_ = port_.OpenUnit(path))) return fail("1");
  if (!(writePipe_ = port_.OpenPipe(path, TUsbPipe::Write))) return fail("2");
  if (!(readPipe_ = port_.OpenPipe(path, TUsbPipe::Read))) return fail("3");
  openPath_ = path;
  // Both timeouts are set to zero and the idle transfer size is applied; if any of these fails,
  // everything is closed again.
  if (!ControlValue(kFnTimeoutTenths, 0) || !ControlValue(kFnTimeoutMs, 0) ||
      !ControlValue(kFnTransferSize, kIdleTransferSize)) {
    CloseDevice();
    return false;
  }
  WaitSeconds(0.2);
  return true;
}

void TUsbTransport::CloseDevice() {
  // Waits before closing; every handle is zeroed whether or not it was open.
  WaitSeconds(0.2);
  for (TUsbHandle* h : {&readPipe_, &writePipe_, &unit_}) {
    if (*h) port_.Close(*h);
    *h = 0;
  }
  openPath_.clear();
}

// Keeps delivering events while waiting, in slices of at most 10 ms; seconds are rounded to whole
// milliseconds, so 0.25 gives 250 ms.
void TUsbTransport::WaitSeconds(double seconds) {
  const int64_t end = host_.NowMs() + int64_t(seconds * 1000 + 0.5);
  for (int64_t now = host_.NowMs(); now < end; now = host_.NowMs())
    host_.ProcessEvents(int(std::min<int64_t>(end - now, 10)));
}

bool TUsbTransport::Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input,
                            std::span<uint8_t> output, size_t& returned) {
  // Reset first, so a failed call never leaves a stale count.
  returned = 0;
  if (port_.Control(unit, function, input, output, returned)) return true;
  DriverError(kDriverCallError);
  return false;
}

bool TUsbTransport::ControlValue(uint16_t function, uint32_t value) {
  size_t returned = 0;
  const auto in = LittleEndian(value);
  return Control(unit_, function, in, {}, returned);
}

// ---- queues ----

bool TUsbTransport::QueueCommand(TIcdChannel channel, std::span<const uint8_t> command,
                                 uint32_t statusLength, uint32_t dataLength) {
  TChannel& c = Chan(channel);
  // An empty or oversized command, a status or data length beyond the buffers, or a queue already
  // holding 0xFFFF entries queues nothing.
  if (command.empty() || command.size() > kIcdMaxCommand || statusLength > kIcdReplyBufferSize ||
      dataLength > kIcdMaxDataLength || c.Queue.size() >= 0xFFFF)
    return false;
  c.Queue.push_back({std::vector<uint8_t>(command.begin(), command.end()), statusLength, dataLength});
  return true;
}

std::vector<uint8_t> TUsbTransport::FramePacket(int family, std::span<const uint8_t> command) {
  // Prefixes by family number; the 16-bit families and PIC18FJ add a sub-family byte.
  static constexpr int kSubFamily[kIcdFamilies] = {-1, -1, 4, 3, 2, 1, 0, 5};
  if (family < 0 || family >= kIcdFamilies) return {};
  std::vector<uint8_t> packet;
  if (family == kIcdFamilyPic16F)
    packet = {0x12};
  else if (family == kIcdFamilyPic18F)
    packet = {0x13};
  else
    packet = {0x09, uint8_t(kSubFamily[family])};
  // For example, family PIC18F with command {0x04, 0x05} becomes 0x13 0x04 0x05 padded with 0x20
  // to kIcdPacketSize. An out-of-range family, an empty command or an overlong command gives an
  // empty packet, which QueuePacket turns into false.
  if (command.empty() || packet.size() + command.size() > kIcdPacketSize) return {};
  packet.insert(packet.end(), command.begin(), command.end());
  packet.resize(kIcdPacketSize, 0x20);
  return packet;
}

bool TUsbTransport::QueuePacket(int family, std::span<const uint8_t> command, uint32_t statusLength,
                                uint32_t dataLength) {
  const std::vector<uint8_t> packet = FramePacket(family, command);
  return !packet.empty() && QueueCommand(TIcdChannel::Command, packet, statusLength, dataLength);
}

bool TUsbTransport::ExecuteQueue(TIcdChannel channel) {
  TChannel& c = Chan(channel);
  // Without an open unit the queue is dropped and nothing is sent.
  if (!unit_) {
    c.Queue.clear();
    return false;
  }
  const bool ident = channel == TIcdChannel::Identification;
  // The entry is taken off the queue while it runs: events processed during the transfer may
  // clear the queue, and must not pull it from under us. It still counts as queued.
  while (!c.Queue.empty()) {
    TEntry entry = std::move(c.Queue.front());
    c.Queue.pop_front();
    c.Running = true;
    // Sends the command, lets events run, then reads the status and pipe data only if the entry
    // asked for them.
    auto run = [&] {
      size_t returned = 0;
      if (!Control(unit_, ident ? kFnIdentSend : kFnCommandSend, entry.Command, {}, returned))
        return false;
      host_.ProcessEvents(0);
      return (entry.StatusLength == 0 || ReadStatus(channel, entry.StatusLength)) &&
             (entry.DataLength == 0 || ReadPipeData(entry.DataLength));
    };
    const bool ok = run();
    c.Running = false;
    // One failed entry clears all later ones, so the queue is empty on every return.
    if (!ok) {
      c.Queue.clear();
      return false;
    }
    // Replies are distributed only after the whole entry has succeeded.
    Distribute(channel, entry);
  }
  return true;
}

bool TUsbTransport::ReadStatus(TIcdChannel channel, uint32_t length) {
  TChannel& c = Chan(channel);
  // Pre-filled with 0xFF, so bytes that never arrive read as 0xFF.
  c.Reply.fill(0xFF);
  const uint16_t function = channel == TIcdChannel::Command ? kFnCommandRead : kFnIdentRead;
  const int64_t start = host_.NowMs();
  size_t got = 0;
  // Each poll asks only for the remainder, and polls that return nothing still count toward the
  // 2000 ms limit.
  while (got < length) {
    size_t returned = 0;
    if (!Control(unit_, function, {}, std::span(c.Reply).subspan(got, length - got), returned))
      return false;
    got += std::min<size_t>(returned, length - got);
    host_.ProcessEvents(0);
    if (got < length && host_.NowMs() - start >= kStatusTimeoutMs) {
      DriverError(kTimeoutError);
      return false;
    }
  }
  return true;
}

bool TUsbTransport::ReadPipeData(uint32_t length) {
  // A read that ends the 1000 ms window short is not a failure; pipeGot_ simply records fewer
  // bytes.
  if (!ControlValue(kFnTransferSize, kPipeTransferSize)) return false;
  pipeGot_ = 0;
  const int64_t start = host_.NowMs();
  size_t got = 0;
  while (got < length && host_.NowMs() - start < kPipeReadWindowMs) {
    size_t n = 0;
    if (!port_.ReadPipe(readPipe_, std::span(pipeData_).subspan(got, kPipeTransferSize), n)) {
      DriverError(kDriverCallError);
      return false;
    }
    got += std::min<size_t>(n, kPipeTransferSize);
  }
  pipeGot_ = std::min<size_t>(got, length);
  return ControlValue(kFnTransferSize, kIdleTransferSize);
}

bool TUsbTransport::WritePipe(std::span<const uint8_t> bytes) {
  // Any failure, including a missing unit, also clears the command queue.
  bool ok = unit_ && ControlValue(kFnTransferSize, kPipeTransferSize);
  if (ok && !port_.WritePipe(writePipe_, bytes)) {
    DriverError(kDriverCallError);
    ok = false;
  }
  ok = ok && ControlValue(kFnTransferSize, kIdleTransferSize);
  if (!ok) command_.Queue.clear();
  return ok;
}

// ---- answers ----

void TUsbTransport::ShiftReply(TChannel& channel, size_t count) {
  // Drops the first count bytes by moving the rest forward; the last count bytes keep their old
  // values.
  auto& r = channel.Reply;
  count = std::min(count, r.size());
  std::copy(r.begin() + count, r.end(), r.begin());
}

// Walks the entry's bytes as consecutive commands, each consuming its share of the status buffer,
// so several commands in one entry read their replies in order.
void TUsbTransport::Distribute(TIcdChannel channel, TEntry& entry) {
  TChannel& c = Chan(channel);
  std::vector<uint8_t>& cmd = entry.Command;
  TIcdFamilyAnswers& a = answers_.at(family_);
  // Only bytes that arrived are copied: a short transfer leaves the rest as it was.
  const size_t arrived = entry.DataLength ? pipeGot_ : 0;
  auto pipeData = [&] { std::copy_n(pipeData_.begin(), arrived, a.Data.begin()); };
  while (!cmd.empty()) {
    size_t used = cmd.size();  // an unknown command ends the walk
    if (channel == TIcdChannel::Identification) {
      if (cmd[0] == 0x06) {
        used = 1;
        // Command 0x06 answers one status byte; nonzero means an info block can be read.
        infoAvailable_ = c.Reply[0] != 0;
        ShiftReply(c, 1);
      } else if (cmd[0] == 0x05 && cmd.size() >= 2) {
        used = 2;
        // Each part is appended to info_, clipped at its end; infoFill_ advances by the requested
        // length even when fewer bytes arrived.
        const size_t room = info_.size() - infoFill_;
        std::copy_n(pipeData_.begin(), std::min(arrived, room), info_.begin() + infoFill_);
        infoFill_ += std::min<size_t>(entry.DataLength, room);
      }
    } else if (cmd[0] == 0x10 && cmd.size() >= 2 && (cmd[1] == 0x01 || cmd[1] == 0x02)) {
      used = 2;
      if (cmd[1] == 0x01) {
        std::copy_n(c.Reply.begin(), a.FirmwareName.size(), a.FirmwareName.begin());
        ShiftReply(c, a.FirmwareName.size());
      } else {
        std::copy_n(c.Reply.begin(), a.FirmwareVersion.size(), a.FirmwareVersion.begin());
        ShiftReply(c, a.FirmwareVersion.size());
      }
    } else if ((cmd[0] == 0x12 || cmd[0] == 0x13) && cmd.size() >= kIcdPacketSize) {
      used = kIcdPacketSize;
      const uint8_t code = cmd[1];
      if (code == 1 || code == 2 || code == 3 || code == 6 || code == 4 || code == 5 ||
          code == 16) {
        a.Result = c.Reply[0];
        if (code == 4 || code == 5 || code == 16) pipeData();
        ShiftReply(c, 1);
      }
    } else if (cmd[0] == 0x09 && cmd.size() >= kIcdPacketSize) {
      used = kIcdPacketSize;
      const uint8_t code = cmd[2];
      // 0x09-prefixed packets count only when the sub-family byte is 0x05 and the code is 1..7 or
      // 16; code 4 also keeps the whole status reply in Status.
      if (cmd[1] == 0x05 && (code <= 7 || code == 16) && code != 0) {
        a.Result = c.Reply[0];
        if (code == 4) a.Status.assign(c.Reply.begin(), c.Reply.begin() + entry.StatusLength);
        if (code == 4 || code == 5 || code == 16) pipeData();
        ShiftReply(c, 1);
      }
    }
    cmd.erase(cmd.begin(), cmd.begin() + used);
  }
}

// ---- identification ----

bool TUsbTransport::ReadDeviceInfo(const std::string& expected) {
  // Asks first whether an info block exists, and only then reads it in four parts and checks the
  // parsed block for the expected text.
  const uint8_t available[] = {0x06};
  QueueCommand(TIcdChannel::Identification, available, 1, 0);
  infoAvailable_ = false;
  if (!ExecuteQueue(TIcdChannel::Identification) || !infoAvailable_) return false;
  // Reset to 0xFF, so bytes of a part that did not arrive stay 0xFF.
  info_.fill(0xFF);
  infoFill_ = 0;
  for (uint8_t part = 0; part < 4; ++part) {
    const uint8_t read[] = {0x05, part};
    QueueCommand(TIcdChannel::Identification, read, 0, kIcdMaxDataLength);
  }
  if (!ExecuteQueue(TIcdChannel::Identification)) return false;
  return ParseDeviceInfoBlock(info_).HasText(expected);
}

bool TUsbTransport::ReadFirmwareId() {
  const uint8_t name[] = {0x10, 0x01};
  const uint8_t version[] = {0x10, 0x02};
  // Both commands run in one pass, so Distribute fills both answers of the current family.
  QueueCommand(TIcdChannel::Command, name, 28, 0);
  QueueCommand(TIcdChannel::Command, version, 4, 0);
  return ExecuteQueue(TIcdChannel::Command);
}

std::string TUsbTransport::FirmwareName() const {
  const auto& n = answers_.at(family_).FirmwareName;
  // The name ends at the first zero byte, or at the end of the field if there is none.
  return std::string(n.begin(), std::find(n.begin(), n.end(), 0));
}

uint32_t TUsbTransport::FirmwareVersion() const {
  const auto& v = answers_.at(family_).FirmwareVersion;
  // Unlike the driver version, these bytes are big-endian: {1, 2, 3, 4} gives 0x01020304.
  return uint32_t(v[0]) << 24 | v[1] << 16 | v[2] << 8 | v[3];
}

}  // namespace dedavi
