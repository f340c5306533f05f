// Manchester coding on one pin. The sender's pin, decoded from the port writes, carries each
// byte in a frame with its bit clock steady; the same waveform, played by gpsim into the
// receiver's pin, comes back as the bytes sent; a frame that loses a middle edge and a line that
// never starts a frame are reported as errors.

#include "BusLibraryHarness.h"

namespace dedavi::libraries {
namespace {

constexpr uint64_t kHalfBit = 1250;  // 250 us at 20 MHz

struct TEdge {
  uint64_t Cycle;
  bool Rising;
};

std::vector<TEdge> Edges(const std::vector<TPinSample>& samples, int pin) {
  std::vector<TEdge> out;
  for (size_t i = 1; i < samples.size(); ++i)
    if (Bit(samples[i - 1].Levels, pin) != Bit(samples[i].Levels, pin))
      out.push_back({samples[i].Cycle, Bit(samples[i].Levels, pin)});
  return out;
}

// Frames: a rising edge out of the idle line is the middle of the first start bit; each next
// middle edge is one bit time on (within a quarter of one, and the bit time within 5 per cent
// of the nominal one), with at most one edge at the bit boundary between. `fault` says what
// broke the frame.
std::vector<unsigned> DecodeManchester(const std::vector<TEdge>& edges, std::string& fault) {
  std::vector<unsigned> bytes;
  size_t i = 0;
  while (i < edges.size()) {
    if (!edges[i].Rising) {
      ++i;
      continue;
    }
    uint64_t mid = edges[i++].Cycle;
    unsigned bits = 0;
    for (int k = 1; k < 10; ++k) {
      const uint64_t expected = mid + 2 * kHalfBit;
      while (i < edges.size() && edges[i].Cycle + kHalfBit / 2 < expected) {
        if (edges[i].Cycle + kHalfBit / 2 < mid + kHalfBit || edges[i].Cycle > mid + kHalfBit + kHalfBit / 2) {
          fault = "an edge between bit boundary and middle at " + std::to_string(edges[i].Cycle);
          return bytes;
        }
        ++i;
      }
      if (i == edges.size() || edges[i].Cycle > expected + kHalfBit / 2) {
        fault = "no middle edge near " + std::to_string(expected);
        return bytes;
      }
      const uint64_t period = edges[i].Cycle - mid;
      if (period * 100 < 2 * kHalfBit * 95 || period * 100 > 2 * kHalfBit * 105) {
        fault = "a bit of " + std::to_string(period) + " cycles";
        return bytes;
      }
      if (k == 1 && !edges[i].Rising) {
        fault = "a second start bit of 0";
        return bytes;
      }
      if (k > 1) bits = bits << 1 | (edges[i].Rising ? 1 : 0);
      mid = edges[i++].Cycle;
    }
    bytes.push_back(bits);
  }
  return bytes;
}

// gpsim script text: an asynchronous stimulus on `pin` that makes the given edges.
std::string Stimulus(const std::vector<TEdge>& edges, const std::string& pin) {
  std::string s = "module library libgpsim_modules\nstimulus asynchronous_stimulus\ninitial_state 0\nstart_cycle 0\n{ ";
  for (size_t i = 0; i < edges.size(); ++i)
    s += (i ? ", " : "") + std::to_string(edges[i].Cycle) + ", " + (edges[i].Rising ? "1" : "0");
  return s + " }\nname man\nend\nnode line\nattach line " + pin + " man\n";
}

class Manchester : public BusLibraryFixture {};

TEST_F(Manchester, SentFramesDecodeAndComeBackThroughTheReceiver) {
  for (const std::string& device : LibraryDevices()) {
    SCOPED_TRACE(device);
    const TTraceRun sent = BuildAndTrace("mansend" + device, device, R"(
void main(void)
{
    Man_Send_Config(&PORTB, 3);
    Man_Send(0xA5);
    Man_Send(0x3C);
    done();
}
)",
                                         {"portb", "latb", "trisb"}, {});
    if (HasFailure()) return;
    const std::vector<TEdge> edges = Edges(PortLevels(sent.Writes, 'b'), 3);
    std::string fault;
    EXPECT_EQ(DecodeManchester(edges, fault), (std::vector<unsigned>{0xA5, 0x3C}));
    EXPECT_EQ(fault, "");
    ASSERT_FALSE(edges.empty());

    // The sender's waveform from cycle 30000 on, then a frame whose third bit has no middle
    // edge, then a quiet line.
    std::vector<TEdge> played;
    for (const TEdge& e : edges) played.push_back({e.Cycle - edges.front().Cycle + 30000, e.Rising});
    const uint64_t broken = played.back().Cycle + 10 * kHalfBit;
    for (uint64_t k : {0, 1, 2, 3}) played.push_back({broken + k * kHalfBit, k % 2 == 0});
    played.push_back({broken + 8 * kHalfBit, false});
    const TTraceRun received = BuildAndTrace("manreceive" + device, device, R"(
unsigned char first, firstError, second, secondError, broken, brokenError, quiet, quietError;
void main(void)
{
    Man_Receive_Config(&PORTB, 0);
    first = Man_Receive(&firstError);
    second = Man_Receive(&secondError);
    broken = Man_Receive(&brokenError);
    quiet = Man_Receive(&quietError);
    done();
}
)",
                                             {}, {"first", "firstError", "second", "secondError", "broken",
                                                  "brokenError", "quiet", "quietError"},
                                             Stimulus(played, "portb0"));
    if (HasFailure()) return;
    EXPECT_EQ(received.Values.at("first"), 0xA5u);
    EXPECT_EQ(received.Values.at("firstError"), 0u);
    EXPECT_EQ(received.Values.at("second"), 0x3Cu);
    EXPECT_EQ(received.Values.at("secondError"), 0u);
    EXPECT_EQ(received.Values.at("broken"), 0u);
    EXPECT_EQ(received.Values.at("brokenError"), 1u);
    EXPECT_EQ(received.Values.at("quiet"), 0u);
    EXPECT_EQ(received.Values.at("quietError"), 1u);
  }
}

}  // namespace
}  // namespace dedavi::libraries
