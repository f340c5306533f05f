/*
 * Requests are queued in Pending by the Request calls. Each Poll serves at most one of them,
 * picking by kind in a fixed order rather than by arrival, then moves it to Done and posts the
 * matching message to the host. Reads and writes go to the driver's own RAM and EEPROM mirrors,
 * and writes mark the changed bytes dirty. A successful run or step copies dirty RAM into ChipRam
 * and snapshots the link tables into the request. A halt is reported only on a later poll that
 * finds nothing pending.
 */
#pragma once
// A family driver without hardware: it records what the link asks, carries the requests out in
// the driver's order on each poll with results a test chooses, and keeps plain mirrors. A test
// plays the chip by setting HaltedAt and calling HaltChip.

#include <array>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "icd/IcdFamilyDriver.h"

namespace dedavi {

class TFakeFamilyDriver : public TIcdFamilyDriver {
 public:
  // One queued request; the Block, Breakpoints, CallReturns and DirtyRam fields are filled only
  // for a run or step that succeeds.
  struct TRequest {
    std::string Kind;  // "stop", "run", "halt", "step", "ram", "code", "eeprom"
    int Mode = 0;
    uint32_t Stop = 0;
    uint32_t First = 0, Last = 0;
    bool WithSfr = false;
    // What the driver would send with a run or step.
    std::array<uint8_t, TIcdLinkTables::kBlockSize> Block{};
    int Breakpoints = 0, CallReturns = 0;
    std::set<uint32_t> DirtyRam;  // written to the chip before it
  };
  static TRequest Request(std::string kind, int mode = 0, uint32_t stop = 0, uint32_t first = 0, uint32_t last = 0,
                          bool withSfr = false) {
    TRequest r;
    r.Kind = std::move(kind);
    r.Mode = mode;
    r.Stop = stop;
    r.First = first;
    r.Last = last;
    r.WithSfr = withSfr;
    return r;
  }

  TFakeFamilyDriver(int family, TIcdTransport& transport, const TIcdLinkTables& tables, TIcdDriverHost host)
      : TIcdFamilyDriver(transport, tables, std::move(host)), family_(family) {
    // Blank EEPROM reads 0xFF, the same value EepromAt gives past the end.
    eeprom_.fill(0xFF);
  }

  int Family() const override { return family_; }
  void SelectDevice(const ADEVchipData& entry) override { Selected = entry.Name; }
  int Start() override {
    ++Starts;
    if (StartResult == 0) started_ = true;
    return StartResult;
  }

  void RequestStop() override { Pending.push_back(Request("stop")); }
  void RequestRun(int mode, uint32_t stop) override { Pending.push_back(Request("run", mode, stop)); }
  void RequestHalt() override { Pending.push_back(Request("halt")); }
  void RequestStep(int mode, uint32_t stop) override { Pending.push_back(Request("step", mode, stop)); }
  void RequestReadRam(uint32_t first, uint32_t last, bool sfr) override {
    Pending.push_back(Request("ram", 0, 0, first, last, sfr));
  }
  void RequestReadCode(uint32_t first, uint32_t last) override { Pending.push_back(Request("code", 0, 0, first, last)); }
  void RequestReadEeprom(uint32_t first, uint32_t last) override {
    Pending.push_back(Request("eeprom", 0, 0, first, last));
  }
  // Replaces EepromWrites with the bytes changed since the last call, so a test sees only the
  // latest batch.
  void WriteDirtyEeprom() override { EepromWrites = dirtyEeprom_; dirtyEeprom_.clear(); }

  void Poll() override {
    static const char* kOrder[] = {"stop", "run", "halt", "step", "ram", "code", "eeprom"};
    static const int kMessage[] = {kIcdMsgStopDone, kIcdMsgRunDone,  kIcdMsgHaltDone,  kIcdMsgStepDone,
                                   kIcdMsgRamRead,  kIcdMsgCodeRead, kIcdMsgEepromRead};
    // The outer loop is the priority: a pending "run" is served before an earlier queued "ram".
    for (int k = 0; k < 7; ++k)
      for (auto it = Pending.begin(); it != Pending.end(); ++it) {
        if (it->Kind != kOrder[k]) continue;
        // Copied before erase, since erase invalidates the iterator.
        TRequest r = *it;
        Pending.erase(it);
        // A kind with no Results entry succeeds with 0; any other value is posted as is and skips
        // the side effects below.
        const int result = Results.count(r.Kind) ? Results[r.Kind] : 0;
        if ((r.Kind == "run" || r.Kind == "step") && result == 0) {
          r.Block = tables_.Block();
          r.Breakpoints = tables_.EnabledBreakpoints();
          r.CallReturns = tables_.UsedCallReturns();
          r.DirtyRam = dirtyRam_;
          // Pushes the mirror's changed bytes to ChipRam, as if they were written before the chip
          // starts.
          for (uint32_t a : dirtyRam_) ChipRam[a] = ram_[a];
          dirtyRam_.clear();
          running_ = true;
        }
        if (r.Kind == "halt" && result == 0) chipHalting_ = true;
        if (r.Kind == "stop" && result == 0) started_ = running_ = false;
        // Clamped to the mirror: First=4090, Last=5000 copies bytes 4090 to 4095 only.
        if (r.Kind == "ram" && result == 0)
          for (uint32_t a = r.First; a <= r.Last && a < ram_.size(); ++a) ram_[a] = ChipRam[a];
        Done.push_back(r);
        host_.Post(kMessage[k], result);
        // One request per poll, so with two requests queued a test must poll twice.
        return;
      }
    // Reached only when no request was pending, so a halt is reported a poll after the request
    // that caused it.
    if (running_ && chipHalting_) {
      running_ = chipHalting_ = false;
      host_.Post(kIcdMsgHalted, 0);
    }
  }

  // The chip stops at HaltedAt; the next poll without requests finds it.
  void HaltChip() { chipHalting_ = true; }

  uint8_t ReadRam(uint32_t a) const override { return a < ram_.size() ? ram_[a] : 0; }
  void WriteRam(uint32_t a, uint8_t v) override {
    if (a >= ram_.size()) return;
    // Writing an unchanged value leaves the address clean, so it is not copied to ChipRam.
    if (ram_[a] != v) dirtyRam_.insert(a);
    ram_[a] = v;
  }
  // Fixed code words a test can predict: address 2 gives 7.
  uint16_t CodeAt(uint32_t a) const override { return uint16_t(a * 3 + 1); }
  uint8_t EepromAt(uint32_t a) const override { return a < eeprom_.size() ? eeprom_[a] : 0xFF; }
  void SetEepromAt(uint32_t a, uint8_t v) override {
    if (a >= eeprom_.size() || eeprom_[a] == v) return;
    eeprom_[a] = v;
    dirtyEeprom_.insert(a);
  }
  uint32_t HaltedPc() const override { return HaltedAt; }
  bool CanStepOut() const override { return StepOutAvailable; }

  std::string Selected;
  int Starts = 0;
  int StartResult = 0;
  // Result per request kind, such as Results["run"] = 1 to make runs fail.
  std::map<std::string, int> Results;
  std::vector<TRequest> Pending;
  std::vector<TRequest> Done;
  // The chip's RAM, seen by the driver only through run, step and ram requests.
  std::array<uint8_t, 4096> ChipRam{};
  std::set<uint32_t> EepromWrites;
  uint32_t HaltedAt = 0;
  bool StepOutAvailable = false;

 private:
  int family_;
  std::array<uint8_t, 4096> ram_{};
  std::array<uint8_t, 1024> eeprom_{};
  std::set<uint32_t> dirtyRam_;
  std::set<uint32_t> dirtyEeprom_;
  bool chipHalting_ = false;
};

}  // namespace dedavi
