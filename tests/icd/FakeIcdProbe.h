#pragma once
// A scripted port that answers as the unit does: the identification exchanges, the firmware
// name and version, and every framed packet through a reply table (longest matching command
// prefix wins). It records the packets (without their family prefix) and the raw pipe writes.

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "icd/FakeUsbPort.h"

namespace dedavi::testing {

struct ProbeAnswer {
  std::vector<uint8_t> Status = {0};  // status bytes; the first is the result byte
  std::vector<uint8_t> Data;          // pipe data
};

class FakeIcdProbe : public FakeUsbPort {
 public:
  static constexpr const char* kPath = "/dev/bus/usb/001/004";

  FakeIcdProbe() { Units[kPath] = {"TavraICD", "", 0x01020003, {2026, 12, 1, 8, 0, 0, 0}}; }

  std::string InfoText = "QUENDRIX prog";  // the text item of the device information block
  bool InfoAvailable = true;
  std::string Name = "QUENDRIX prog";
  uint32_t Version = 0x07060710;
  std::map<std::vector<uint8_t>, ProbeAnswer> Replies;
  // Called for every packet before the table; may change the table or the chip.
  std::function<void(const std::vector<uint8_t>& command)> OnPacket;

  std::vector<std::vector<uint8_t>> Packets;
  std::vector<std::vector<uint8_t>> PipeWrites;
  // Packets and pipe writes in order, pipe writes marked by an empty command before them.
  std::vector<std::vector<uint8_t>> Traffic;

  bool Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input,
               std::span<uint8_t> output, size_t& returned) override {
    if (!FakeUsbPort::Control(unit, function, input, output, returned)) return false;
    if (function == 0x80B) Identification(input);
    if (function == 0x81B) Command({input.begin(), input.end()});
    return true;
  }
  bool WritePipe(TUsbHandle pipe, std::span<const uint8_t> data) override {
    if (!FakeUsbPort::WritePipe(pipe, data)) return false;
    PipeWrites.emplace_back(data.begin(), data.end());
    Traffic.push_back({});
    Traffic.emplace_back(data.begin(), data.end());
    return true;
  }

  // Commands starting with `prefix`, in order.
  std::vector<std::vector<uint8_t>> PacketsStartingWith(std::vector<uint8_t> prefix) const {
    std::vector<std::vector<uint8_t>> found;
    for (const auto& p : Packets)
      if (p.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), p.begin()))
        found.push_back(p);
    return found;
  }

 private:
  void Identification(std::span<const uint8_t> in) {
    if (in.size() == 1 && in[0] == 0x06) {
      StatusChunks[0x80A].push_back({uint8_t(InfoAvailable ? 1 : 0)});
    } else if (in.size() == 2 && in[0] == 0x05) {
      std::vector<uint8_t> block(1024, 0xFF);
      block[0] = 1;
      block[4] = 5;
      block[5] = uint8_t(InfoText.size());
      std::copy(InfoText.begin(), InfoText.end(), block.begin() + 6);
      PipeChunks.emplace_back(block.begin() + in[1] * 256, block.begin() + in[1] * 256 + 256);
    }
  }
  void Command(std::vector<uint8_t> in) {
    if (in.size() == 2 && in[0] == 0x10) {
      std::vector<uint8_t> answer;
      if (in[1] == 0x01) {
        answer.assign(28, 0);
        std::copy(Name.begin(), Name.begin() + std::min<size_t>(Name.size(), 28), answer.begin());
      } else {
        answer = {uint8_t(Version >> 24), uint8_t(Version >> 16), uint8_t(Version >> 8),
                  uint8_t(Version)};
      }
      StatusChunks[0x81A].push_back(answer);
      return;
    }
    const size_t prefix = in[0] == 0x09 ? 2 : 1;
    std::vector<uint8_t> command(in.begin() + prefix, in.end());
    Packets.push_back(command);
    Traffic.push_back(command);
    if (OnPacket) OnPacket(command);
    ProbeAnswer answer;
    size_t best = 0;
    for (const auto& [key, a] : Replies)
      if (key.size() > best && key.size() <= command.size() &&
          std::equal(key.begin(), key.end(), command.begin()))
        best = key.size(), answer = a;
    StatusChunks[0x81A].push_back(answer.Status);
    if (!answer.Data.empty()) PipeChunks.push_back(answer.Data);
  }
};

}  // namespace dedavi::testing
