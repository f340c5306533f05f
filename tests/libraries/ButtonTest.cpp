// The button unit on the chip: an input that holds the active level for the debounce time
// counts as pressed, one at the other level does not.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class ButtonLibrary : public SerialLibraryFixture, public ::testing::WithParamInterface<const char*> {};

// gpsim's unconnected inputs read 0: pin 0 of PORTB is low throughout.
TEST_P(ButtonLibrary, PressedOnlyAtTheActiveLevelAfterTheDebounceTime) {
  Build(GetParam(), 4, R"(
unsigned char low, high;
void done(void) {}
void main(void)
{
  low = Button(&PORTB, 0, 5, 0);
  high = Button(&PORTB, 0, 5, 1);
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({}, {}, {{"low", 1}, {"high", 1}});
  EXPECT_EQ(run.Variables.at("low"), 255u);
  EXPECT_EQ(run.Variables.at("high"), 0u);
}

INSTANTIATE_TEST_SUITE_P(Devices, ButtonLibrary, ::testing::Values("P16F877A", "P18F452"));

}  // namespace
}  // namespace dedavi::libraries
