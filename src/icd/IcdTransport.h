#pragma once
// What the in-circuit family drivers need from the hardware link: the unit list, opening and
// closing the chosen unit, the two command channels, raw pipe writes and the two identification
// exchanges. Answers land in per-family areas, chosen by the current family.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "icd/UsbDevice.h"

namespace dedavi {

enum class TIcdChannel { Identification, Command };

// The link's family numbers.
inline constexpr int kIcdFamilyPic16F = 0;
inline constexpr int kIcdFamilyPic18F = 1;
inline constexpr int kIcdFamilyPic18FJ = 7;
inline constexpr int kIcdFamilies = 8;

inline constexpr size_t kIcdPacketSize = 30;
inline constexpr size_t kIcdReplyBufferSize = 2048;
inline constexpr size_t kIcdMaxCommand = 63;
inline constexpr uint32_t kIcdMaxDataLength = 256;
inline constexpr size_t kIcdDeviceInfoSize = 1024;

// Where a family driver finds the answers to its packets.
struct TIcdFamilyAnswers {
  uint8_t Result = 0;
  std::array<uint8_t, kIcdMaxDataLength> Data{};
  std::vector<uint8_t> Status;  // PIC18FJ code 4 only
  std::array<uint8_t, 28> FirmwareName{};
  std::array<uint8_t, 4> FirmwareVersion{};
};

class TIcdTransport {
 public:
  virtual ~TIcdTransport() = default;

  virtual const std::vector<TDevice>& Devices() const = 0;
  virtual void SelectDevice(size_t index) = 0;
  // "WDM Internal Version: 1.02.00003" for the selected unit.
  virtual std::string VersionLabel() const = 0;

  virtual bool OpenDevice() = 0;
  virtual void CloseDevice() = 0;
  virtual bool IsOpen() const = 0;

  // Unframed entry; false (nothing queued) for an empty or too long command or lengths past
  // the reply buffer or the pipe area.
  virtual bool QueueCommand(TIcdChannel channel, std::span<const uint8_t> command,
                            uint32_t statusLength, uint32_t dataLength) = 0;
  // A family command framed into a 30-byte packet for the command channel.
  virtual bool QueuePacket(int family, std::span<const uint8_t> command, uint32_t statusLength,
                           uint32_t dataLength) = 0;
  // Sends every queued entry and distributes the answers; false when a failure dropped the queue.
  virtual bool ExecuteQueue(TIcdChannel channel) = 0;
  virtual size_t QueueCount(TIcdChannel channel) const = 0;
  // What is left in the channel's reply buffer after distribution.
  virtual std::span<const uint8_t> ReplyBuffer(TIcdChannel channel) const = 0;

  virtual bool WritePipe(std::span<const uint8_t> bytes) = 0;

  virtual bool ReadDeviceInfo(const std::string& expected) = 0;
  virtual bool ReadFirmwareId() = 0;
  // Name up to the first zero byte, version big-endian, of the current family.
  virtual std::string FirmwareName() const = 0;
  virtual uint32_t FirmwareVersion() const = 0;

  // Which family's areas receive packet answers.
  virtual void SetFamily(int family) = 0;
  virtual TIcdFamilyAnswers& Answers(int family) = 0;

  // Keeps processing events until `seconds` have passed.
  virtual void WaitSeconds(double seconds) = 0;
};

}  // namespace dedavi
