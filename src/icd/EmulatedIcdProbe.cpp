/*
 * Emulates the USB side of the probe as a TUsbPort: one unit path, open handles tracked by kind,
 * driver control requests, and the write and read pipes, with an emulated chip behind a
 * TEmulatedIcdExecutive. Send splits each command-channel transfer into firmware queries and
 * 30-byte family packets; result and status bytes go to a queue read through control 0x81A, and
 * data goes to a queue drained by ReadPipe. WritePipe hands the block to the executive for the
 * next run or write. Unplug and Replug change attachment and leave a hot-plug event that
 * ProcessEvents delivers before it advances a running chip.
 */
#include "icd/EmulatedIcdProbe.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "project/TextUtil.h"

namespace dedavi {

namespace {

// Four 256-byte quarters, served through the pipe by control 0x80B.
constexpr size_t kInfoBlockSize = 1024;

void AppendUtf16(std::vector<uint8_t>& out, const std::string& text) {
  // Each char becomes a 16-bit little-endian unit with a zero high byte.
  for (char c : text) out.insert(out.end(), {uint8_t(c), 0});
}

// Hands out what is pending, then zeros: the unit always answers as many bytes as asked.
void Answer(std::vector<uint8_t>& pending, std::span<uint8_t> out, size_t& returned) {
  const size_t n = std::min(pending.size(), out.size());
  std::copy_n(pending.begin(), n, out.begin());
  std::fill(out.begin() + n, out.end(), 0);
  // Consumed bytes are removed, so the next read continues where this one stopped.
  pending.erase(pending.begin(), pending.begin() + n);
  returned = out.size();
}

}  // namespace

TEmulatedIcdProbe::TEmulatedIcdProbe(std::unique_ptr<TEmulatedIcdChip> chip)
    : chip_(std::move(chip)), executive_(*chip_) {
  // PIC18FJ chips report the FJ firmware version instead of the default.
  if (chip_->Pic18FJ()) executive_.IcdVersion = TEmulatedIcdExecutive::kDefaultFJIcdVersion;
}

TEmulatedIcdProbe::~TEmulatedIcdProbe() = default;

std::string TEmulatedIcdProbe::IdentityText() const {
  // A fault override takes precedence over the family text.
  if (!Faults.IdentityText.empty()) return Faults.IdentityText;
  return chip_->Pic18FJ() ? "Harken18 prog" : "QUENDRIX prog";
}

bool TEmulatedIcdProbe::Fail(const std::string& text) {
  lastError_ = text;
  return false;
}

bool TEmulatedIcdProbe::Ok() {
  lastError_.clear();
  return true;
}

void TEmulatedIcdProbe::Unplug() {
  // Only a change of state raises an event; a second Unplug does nothing.
  if (!attached_) return;
  attached_ = false;
  hotplugPending_ = true;
}

void TEmulatedIcdProbe::Replug() {
  if (attached_) return;
  // A unit plugged in again starts afresh; handles of its former life stay dead.
  open_.clear();
  // Powering off ends ICD mode, so the host must enter it again after a replug.
  executive_.PowerOff();
  attached_ = true;
  hotplugPending_ = true;
}

void TEmulatedIcdProbe::ProcessEvents(int timeoutMs) {
  // A pending event is delivered alone; the chip does not advance in the same call.
  if (hotplugPending_) {
    hotplugPending_ = false;
    if (hotplug_) hotplug_();
    return;
  }
  if (attached_ && chip_->Running()) {
    executive_.Advance();
  } else if (timeoutMs > 0) {
    // Idle calls sleep at most 10 ms, however large the timeout.
    std::this_thread::sleep_for(std::chrono::milliseconds(std::min(timeoutMs, 10)));
  }
}

// ---- units and handles ----

bool TEmulatedIcdProbe::ListDevices(std::vector<std::string>& paths) {
  paths.clear();
  // NoDevice hides the unit even while it is attached.
  if (attached_ && !Faults.NoDevice) paths.push_back(kPath);
  return Ok();
}

TUsbHandle TEmulatedIcdProbe::Open(const std::string& path, THandleKind kind) {
  // The comma expressions record the error and return handle 0, which means failure.
  if (!attached_ || Faults.NoDevice || path != kPath) return Fail(kGone), 0;
  if (Faults.OpenFails) return Fail(kInUse), 0;
  // Not shared: a second open of the unit or of a pipe is refused.
  if (std::any_of(open_.begin(), open_.end(), [&](const auto& h) { return h.second == kind; }))
    return Fail(kInUse), 0;
  // Handles count up from 1 and are never reused, so a handle from before a Replug can never match
  // again.
  const TUsbHandle h = next_++;
  open_.emplace_back(h, kind);
  Ok();
  return h;
}

TUsbHandle TEmulatedIcdProbe::OpenUnit(const std::string& path) { return Open(path, kUnit); }

TUsbHandle TEmulatedIcdProbe::OpenPipe(const std::string& path, TUsbPipe pipe) {
  return Open(path, pipe == TUsbPipe::Write ? kWritePipe : kReadPipe);
}

void TEmulatedIcdProbe::Close(TUsbHandle handle) {
  // Unknown handles are ignored.
  std::erase_if(open_, [&](const auto& h) { return h.first == handle; });
}

bool TEmulatedIcdProbe::Valid(TUsbHandle handle, THandleKind kind) {
  if (!attached_) return Fail(kGone);
  // The handle must be open with the same kind, so a pipe handle cannot stand in for the unit.
  if (std::none_of(open_.begin(), open_.end(), [&](const auto& h) { return h.first == handle && h.second == kind; }))
    return Fail("USB error: Invalid parameter");
  return true;
}

// ---- driver requests ----

std::vector<uint8_t> TEmulatedIcdProbe::DeviceInfoBlock() const {
  // Unwritten bytes stay 0xFF. Each text field is tag 5 and a length byte followed by the
  // characters, and a 255 byte ends the entries.
  std::vector<uint8_t> block(kInfoBlockSize, 0xFF);
  size_t at = 0;
  auto put = [&](std::initializer_list<uint8_t> bytes) {
    for (uint8_t b : bytes) block[at++] = b;
  };
  auto text = [&](const std::string& t) {
    put({5, uint8_t(t.size())});
    for (char c : t) block[at++] = uint8_t(c);
  };
  put({0x02, 0x00, 0x01, 0x00});        // block version
  put({1, 2, 0x7D, 0x1C});              // product number, a word
  text(IdentityText());
  text("emulated " + chip_->DeviceName());
  put({255});
  return block;
}

bool TEmulatedIcdProbe::Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input,
                                std::span<uint8_t> output, size_t& returned) {
  returned = 0;
  if (!Valid(unit, kUnit)) return false;
  std::vector<uint8_t> answer;
  switch (function) {
    case 0x800:
      answer = {uint8_t(kDriverVersion), uint8_t(kDriverVersion >> 8), uint8_t(kDriverVersion >> 16),
                uint8_t(kDriverVersion >> 24)};
      break;
    case 0x803: {
      // Input byte 0 selects a string: 2 gives the maker text, 3 the product name, and any other
      // value an empty answer.
      const uint8_t number = input.empty() ? 0 : input[0];
      if (number == 2) AppendUtf16(answer, "TavraICD");
      if (number == 3) AppendUtf16(answer, "emulated " + chip_->DeviceName());
      break;
    }
    case 0x804:
    case 0x805:
    case 0x806:
      return Ok();
    case 0x808: {
      using namespace std::chrono;
      // Reports the current UTC date and time as eight little-endian 16-bit words: year, month,
      // day, hours, minutes, seconds, milliseconds and a zero.
      const auto now = system_clock::now();
      const auto day = floor<days>(now);
      const year_month_day date(day);
      const hh_mm_ss time(floor<milliseconds>(now - day));
      for (unsigned w : {unsigned(int(date.year())), unsigned(date.month()), unsigned(date.day()),
                         unsigned(time.hours().count()), unsigned(time.minutes().count()),
                         unsigned(time.seconds().count()), unsigned(time.subseconds().count()), 0u})
        answer.insert(answer.end(), {uint8_t(w), uint8_t(w >> 8)});
      break;
    }
    case 0x80B:
      // 0x06: is the information block there; 0x05 n: its n-th quarter through the pipe.
      for (size_t i = 0; i < input.size(); ++i) {
        if (input[i] == 0x06) {
          identStatus_ = {1};
        } else if (input[i] == 0x05 && i + 1 < input.size()) {
          const std::vector<uint8_t> block = DeviceInfoBlock();
          // Quarter numbers above 3 are clamped to the last quarter, so 7 serves bytes 768 to
          // 1023; the pipe's earlier contents are replaced.
          const size_t part = std::min<size_t>(input[++i], 3);
          pipe_.assign(block.begin() + part * 256, block.begin() + (part + 1) * 256);
        } else {
          break;
        }
      }
      return Ok();
    case 0x80A:
      // Status queues are read through Answer, which pads the output with zeros.
      Answer(identStatus_, output, returned);
      return Ok();
    case 0x81B:
      // Send fails only on an injected transfer error, whose text it has already set, so Ok runs
      // only on success.
      return Send(input) && Ok();
    case 0x81A:
      Answer(commandStatus_, output, returned);
      return Ok();
    default:
      return Fail("USB error: Pipe error");
  }
  // Other requests copy as much of their answer as the output holds; the rest is dropped.
  returned = std::min(answer.size(), output.size());
  std::copy_n(answer.begin(), returned, output.begin());
  return Ok();
}

bool TEmulatedIcdProbe::Send(std::span<const uint8_t> bytes) {
  // Each send starts with fresh status and pipe queues, so answers left unread from the previous
  // send are lost.
  commandStatus_.clear();
  pipe_.clear();
  size_t i = 0;
  while (i < bytes.size()) {
    const uint8_t first = bytes[i];
    // 0x10 0x01 answers a 28-byte zero-padded firmware name and 0x10 0x02 the firmware version
    // big-endian; both add only status bytes.
    if (first == 0x10 && i + 1 < bytes.size() && (bytes[i + 1] == 0x01 || bytes[i + 1] == 0x02)) {
      if (bytes[i + 1] == 0x01) {
        const std::string name = Faults.FirmwareName.empty() ? IdentityText() : Faults.FirmwareName;
        std::vector<uint8_t> field(28, 0);
        std::copy_n(name.begin(), std::min<size_t>(name.size(), 28), field.begin());
        commandStatus_.insert(commandStatus_.end(), field.begin(), field.end());
      } else {
        const uint32_t v = Faults.FirmwareVersion;
        commandStatus_.insert(commandStatus_.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
      }
      i += 2;
      continue;
    }
    // A family packet is a prefix byte plus 29 bytes; for 0x09 the first of those is the
    // sub-family and the command is the other 28. A partial packet or an unknown byte ends parsing
    // of the send.
    if ((first == 0x12 || first == 0x13 || first == 0x09) && i + 30 <= bytes.size()) {
      const std::span<const uint8_t> packet = bytes.subspan(i + 1, 29);
      const std::span<const uint8_t> command = first == 0x09 ? packet.subspan(1) : packet;
      i += 30;
      const std::vector<uint8_t>& f = Faults.FailPacket;
      // An injected failure matches the command's leading bytes. With FailResult 0 the whole send
      // fails and later packets go unanswered; otherwise only this packet gets that result, and it
      // counts neither toward packets_ nor toward disappearing.
      if (!f.empty() && Faults.FailTimes > 0 && f.size() <= command.size() &&
          std::equal(f.begin(), f.end(), command.begin())) {
        --Faults.FailTimes;
        if (Faults.FailResult == 0) return Fail(kTransferError);
        commandStatus_.push_back(Faults.FailResult);
        continue;
      }
      // 0x09 is followed by the sub-family; only PIC18FJ (5) is known here.
      TIcdPacketAnswer a = first != 0x09     ? executive_.Answer(first, packet)
                           : packet[0] == 0x05 ? executive_.AnswerFJ(command)
                                               : TIcdPacketAnswer{kIcdAnswerFailed, {}, {}};
      commandStatus_.push_back(a.Result);
      commandStatus_.insert(commandStatus_.end(), a.Status.begin(), a.Status.end());
      pipe_.insert(pipe_.end(), a.Data.begin(), a.Data.end());
      ++packets_;
      // Unplugging here happens mid-send; packets after it in the same send are still answered.
      if (Faults.DisappearAfterPackets >= 0 && packets_ >= Faults.DisappearAfterPackets) Unplug();
      continue;
    }
    break;
  }
  return true;
}

// ---- pipes ----

bool TEmulatedIcdProbe::WritePipe(TUsbHandle pipe, std::span<const uint8_t> data) {
  if (!Valid(pipe, kWritePipe)) return false;
  // The block replaces the previous one whole, zero-padded to 256 bytes.
  executive_.TakeBlock(data);
  return Ok();
}

bool TEmulatedIcdProbe::ReadPipe(TUsbHandle pipe, std::span<uint8_t> buffer, size_t& got) {
  got = 0;
  if (!Valid(pipe, kReadPipe)) return false;
  // Returns what is queued, up to the buffer size, which can be zero bytes.
  got = std::min(pipe_.size(), buffer.size());
  std::copy_n(pipe_.begin(), got, buffer.begin());
  pipe_.erase(pipe_.begin(), pipe_.begin() + got);
  return Ok();
}

std::unique_ptr<TEmulatedIcdProbe> MakeEmulatedIcdProbe(const std::string& hexPath, const std::string& deviceName,
                                                        std::string& error, const std::string& defsFolder) {
  std::unique_ptr<TEmulatedIcdChip> chip = TEmulatedIcdChip::Load(hexPath, deviceName, error, defsFolder);
  // Load leaves its message in error when the chip cannot be created.
  if (!chip) return nullptr;
  return std::make_unique<TEmulatedIcdProbe>(std::move(chip));
}

}  // namespace dedavi
