/*
 * A scripted TUsbPort for tests: it lists the paths in Units, hands out handles counted up from 1,
 * and answers each control request from the addressed unit's fields or from the queued
 * StatusChunks; pipe reads take queued PipeChunks. Each Control, WritePipe and ReadPipe call moves
 * Now on by MsPerCall, and ProcessEvents moves it by its time-out, so no real time passes. The
 * fault fields make calls fail and set LastError to FailureText plus CRLF, while any success
 * clears it. Calls keeps the accepted control requests and pipe writes in order.
 */
#pragma once
// A scripted USB port: units to list, answers to hand out per control function and pipe, faults
// to inject, and a clock that moves with every call so time-outs can be reached without waiting.

#include <cstdint>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "icd/UsbPort.h"

namespace dedavi::testing {

struct FakeUnit {
  std::string String2, String3;
  uint32_t Version = 0;
  // When ConnectedAt has values, function 0x808 answers each one as two bytes, low byte first. The
  // seven values give 14 bytes, and the answer is then padded with zeros to 16.
  std::vector<uint16_t> ConnectedAt;  // year, month, day, hour, minute, second, ms; empty = no answer
};

struct FakeCall {
  uint16_t Function;  // 0 for pipe writes
  std::vector<uint8_t> Input;
};

class FakeUsbPort : public TUsbPort {
 public:
  std::map<std::string, FakeUnit> Units;
  bool ListFails = false;
  std::set<std::string> UnopenablePaths;          // OpenUnit fails
  std::set<std::pair<std::string, int>> UnopenablePipes;  // (path, 0 write / 1 read)
  std::set<uint16_t> FailingFunctions;            // Control fails for these
  bool PipeReadFails = false, PipeWriteFails = false;
  std::string FailureText = "Input/output error";
  // Answers of the two status-read functions, one chunk per call (none left: 0 bytes).
  std::map<uint16_t, std::deque<std::vector<uint8_t>>> StatusChunks;
  std::deque<std::vector<uint8_t>> PipeChunks;  // one chunk per read (none left: 0 bytes)
  // Fake clock in milliseconds, readable by tests and host callbacks.
  int64_t Now = 0;
  int64_t MsPerCall = 10;

  std::vector<FakeCall> Calls;  // control requests and pipe writes, in order
  // Close removes a handle from this set. Any call made on a handle not in it fails.
  std::set<int> OpenHandles;

  bool ListDevices(std::vector<std::string>& paths) override {
    if (ListFails) return Fail();
    paths.clear();
    for (const auto& [path, unit] : Units) paths.push_back(path);
    return Ok();
  }
  TUsbHandle OpenUnit(const std::string& path) override {
    // Fails with handle 0 through the comma operator. Real handles start at 1, so 0 never names an
    // open one.
    if (!Units.count(path) || UnopenablePaths.count(path)) return Fail(), 0;
    return NewHandle(path, -1);
  }
  TUsbHandle OpenPipe(const std::string& path, TUsbPipe pipe) override {
    // Maps the direction to the 0/1 used as the key in UnopenablePipes.
    const int p = pipe == TUsbPipe::Write ? 0 : 1;
    if (!Units.count(path) || UnopenablePipes.count({path, p})) return Fail(), 0;
    return NewHandle(path, p);
  }
  void Close(TUsbHandle handle) override { OpenHandles.erase(handle); }

  bool Control(TUsbHandle unit, uint16_t function, std::span<const uint8_t> input,
               std::span<uint8_t> output, size_t& returned) override {
    // The clock moves before any check, so failing calls also use up time and a retry loop still
    // reaches its time-out.
    Now += MsPerCall;
    returned = 0;
    // A rejected request is not added to Calls.
    if (!OpenHandles.count(unit) || FailingFunctions.count(function)) return Fail();
    Calls.push_back({function, {input.begin(), input.end()}});
    const FakeUnit& u = Units.at(handlePath_.at(unit));
    std::vector<uint8_t> answer;
    if (function == 0x803) {
      // A first input byte of 2 picks String2, and any other value picks String3. Each character
      // is followed by a zero byte, so "ab" becomes 'a',0,'b',0.
      const std::string& s = input[0] == 2 ? u.String2 : u.String3;
      for (char c : s) answer.insert(answer.end(), {uint8_t(c), 0});
    } else if (function == 0x800) {
      // Lowest byte first: 0x01020003 is sent as 03 00 02 01.
      answer = {uint8_t(u.Version), uint8_t(u.Version >> 8), uint8_t(u.Version >> 16),
                uint8_t(u.Version >> 24)};
    } else if (function == 0x808 && !u.ConnectedAt.empty()) {
      for (uint16_t w : u.ConnectedAt) answer.insert(answer.end(), {uint8_t(w), uint8_t(w >> 8)});
      answer.resize(16);
    } else if (auto it = StatusChunks.find(function); it != StatusChunks.end() && !it->second.empty()) {
      answer = it->second.front();
      it->second.pop_front();
    }
    // A chunk longer than the output is cut short, and the rest is lost because the chunk is
    // already dequeued.
    returned = std::min(answer.size(), output.size());
    std::copy_n(answer.begin(), returned, output.begin());
    return Ok();
  }
  bool WritePipe(TUsbHandle pipe, std::span<const uint8_t> data) override {
    Now += MsPerCall;
    if (!OpenHandles.count(pipe) || PipeWriteFails) return Fail();
    Calls.push_back({0, {data.begin(), data.end()}});
    return Ok();
  }
  bool ReadPipe(TUsbHandle pipe, std::span<uint8_t> buffer, size_t& got) override {
    Now += MsPerCall;
    got = 0;
    if (!OpenHandles.count(pipe) || PipeReadFails) return Fail();
    if (!PipeChunks.empty()) {
      // Works like Control: an oversize chunk is truncated and its tail is dropped.
      got = std::min(PipeChunks.front().size(), buffer.size());
      std::copy_n(PipeChunks.front().begin(), got, buffer.begin());
      PipeChunks.pop_front();
    }
    return Ok();
  }
  void SetHotplugHandler(std::function<void()> handler) override { Hotplug = std::move(handler); }
  // At least 1 ms, so a zero time-out still moves the clock.
  void ProcessEvents(int timeoutMs) override { Now += std::max(timeoutMs, 1); }
  std::string LastError() const override { return lastError_; }

  std::function<void()> Hotplug;

  std::vector<uint16_t> Functions() const {
    std::vector<uint16_t> f;
    // Pipe writes show up here as function 0.
    for (const FakeCall& c : Calls) f.push_back(c.Function);
    return f;
  }

 private:
  bool Fail() {
    lastError_ = FailureText + "\r\n";
    return false;
  }
  bool Ok() {
    lastError_.clear();
    return true;
  }
  // The direction argument is ignored. Handle numbers are never reused.
  TUsbHandle NewHandle(const std::string& path, int) {
    const int h = next_++;
    OpenHandles.insert(h);
    handlePath_[h] = path;
    Ok();
    return h;
  }
  int next_ = 1;
  std::map<int, std::string> handlePath_;
  std::string lastError_;
};

}  // namespace dedavi::testing
