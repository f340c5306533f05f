// What a device lacks for a library routine, from its register and bit names alone. The A/D
// routine lives in one unit per converter layout: it is missing only when no layout fits, and
// the message is then the first unit's.

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "compiler/LibraryPeripherals.h"

namespace dedavi {
namespace {

TEST(MissingPeripheral, AdcReadNeedsAConverterOfAKnownLayout) {
  struct Case {
    const char* Name;
    std::set<std::string> Registers;
    std::map<std::string, int64_t> Bits;
    std::string Missing;
  } cases[] = {
      {"no converter", {"PORTB"}, {}, "has no ADCON0"},
      {"a field no unit drives", {"ADCON0", "ADCON1"}, {{"CHS0", 2}, {"ADCS0", 3}},
       "has an A/D converter of another layout (CHS0 is bit 2)"},
      {"the first unit's layout", {"ADCON0", "ADCON1"}, {{"CHS0", 3}, {"ADCS1", 7}, {"ADFM", 7}}, ""},
      // A later unit's layout, told from another by a name it must lack (CHS2 on the P12F683).
      {"P12F675", {"ADCON0", "ANSEL"}, {{"CHS0", 2}, {"CHS1", 3}, {"ADCS0", 4}, {"ADFM", 7}}, ""},
      {"P12F675 with ADCON1 (the clock would be elsewhere)", {"ADCON0", "ADCON1", "ANSEL"},
       {{"CHS0", 2}, {"CHS1", 3}, {"ADCS0", 4}, {"ADFM", 7}}, "has an A/D converter of another layout (CHS0 is bit 2)"},
      {"P10F320: one ADCON", {"ADCON", "ADRES"}, {{"CHS0", 2}, {"ADCS0", 5}}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string missing = MissingPeripheral(
        "Adc_Read", [&](const std::string& r) { return c.Registers.count(r) != 0; },
        [&](const std::string& b) -> std::optional<int64_t> {
          const auto it = c.Bits.find(b);
          return it == c.Bits.end() ? std::nullopt : std::optional<int64_t>(it->second);
        });
    EXPECT_EQ(missing, c.Missing);
  }
}

}  // namespace
}  // namespace dedavi
