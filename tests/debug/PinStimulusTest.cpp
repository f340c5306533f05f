// The pin stimulus file: the changes it gives in time order, and a bad line named with its
// file, line number and fault.

#include <gtest/gtest.h>

#include "debug/peripherals/PinStimulus.h"

namespace dedavi {
namespace {

// Comment lines beginning with # or ; are skipped, along with blank lines, CRLF endings and tabs.
// Pin names are case-blind, and levels may be high or L as well as 1 and 0. The result is sorted
// by cycle, and equal times keep file order.
TEST(PinStimulus, ReadsChangesInTimeOrder) {
  std::string error;
  const auto changes = ParsePinStimulus(
      "# warm-up\n"
      "2000 rb0 high\n"
      "\n"
      "; the button\r\n"
      "  150\tRC7  1\n"
      "2000 RB0 L\n"
      "0 RA4 0\n",
      "s.txt", error);
  // On failure the result is empty and the reason is left in error.
  ASSERT_TRUE(changes) << error;
  ASSERT_EQ(changes->size(), 4u);
  const TPinLevelChange expected[] = {{0, 'A', 4, false}, {150, 'C', 7, true}, {2000, 'B', 0, true}, {2000, 'B', 0, false}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ((*changes)[i].Cycle, expected[i].Cycle) << i;
    EXPECT_EQ((*changes)[i].Port, expected[i].Port) << i;
    EXPECT_EQ((*changes)[i].Bit, expected[i].Bit) << i;
    EXPECT_EQ((*changes)[i].Level, expected[i].Level) << i << ": equal times keep the file's order";
  }
}

TEST(PinStimulus, BadLinesNameTheLineAndTheFault) {
  struct Case {
    const char* Line;
    const char* Says;
  };
  const Case cases[] = {
      {"100 RB0", "expected TIME PIN LEVEL"},
      {"100 RB0 1 extra", "expected TIME PIN LEVEL"},
      {"-5 RB0 1", "is not a count of instruction cycles"},
      {"1.5 RB0 1", "is not a count of instruction cycles"},
      {"100 RB8 1", "\"RB8\" is not a pin"},
      {"100 PB0 1", "\"PB0\" is not a pin"},
      {"100 RB0 2", "the level \"2\" is not 0 or 1"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(ParsePinStimulus(std::string("10 RA0 1\n") + c.Line + "\n", "pins.txt", error)) << c.Line;
    EXPECT_NE(error.find("pins.txt:2: "), std::string::npos) << error;
    EXPECT_NE(error.find(c.Says), std::string::npos) << error;
  }
}

// An unreadable path gives no changes and a message naming the path.
TEST(PinStimulus, MissingFileIsAMessage) {
  std::string error;
  EXPECT_FALSE(LoadPinStimulus("/nonexistent/pins.txt", error));
  EXPECT_NE(error.find("/nonexistent/pins.txt"), std::string::npos);
}

}  // namespace
}  // namespace dedavi
