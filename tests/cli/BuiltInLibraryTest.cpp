// Built-in routines that reach into library units: the pins a program gives Soft_I2C_Config
// are stored by the linker into the library's constants, and the port goes to the library's
// init routine. The library here is a small stand-in that copies what it was given into RAM.

#include "EndToEndHarness.h"

namespace dedavi::endtoend {
namespace {

const char* const kSoftI2cLibrary = R"(
const unsigned char ____sdai2c = 0;
const unsigned char ____scli2c = 0;
unsigned char i2cSda, i2cScl;
unsigned char *i2cPort;

void soft_i2c_init(unsigned char *port)
{
  i2cPort = port;
  asm {
    MOVLW ____sdai2c
    MOVWF _i2cSda
    MOVLW ____scli2c
    MOVWF _i2cScl
  }
}
)";

class BuiltInLibrary : public EndToEndFixture {
 protected:
  // Adds a library unit to the device's list, as a later issue's libraries will be added.
  void AddLibrary(const std::string& name, const std::string& source) {
    std::ofstream(Home + "Uses/p16/" + name + ".c") << source;
    const std::string map = Home + "Defs/P16F877A.tlk";
    std::string text = TBuildTestFolder::Read(map);
    const std::string list = "#pragma setlib(math, math_double, icall";
    const size_t at = text.find(list);
    ASSERT_NE(at, std::string::npos) << text;
    text.insert(at + list.size(), ", " + name);
    std::ofstream(map) << text;
  }
};

TEST_P(BuiltInLibrary, PinsReachTheLibraryConstants) {
  AddLibrary("softi2c", kSoftI2cLibrary);
  if (HasFatalFailure()) return;
  BuildAndRun(GetParam());
}

std::vector<TProgram> Programs() {
  return {{"SoftI2cConfig", Header() + R"(
extern unsigned char i2cSda, i2cScl;
extern unsigned char *i2cPort;
unsigned char sda, scl, port;
void main(void)
{
    Soft_I2C_Config(&PORTB, 4, 3);
    sda = i2cSda; scl = i2cScl; port = (unsigned char)i2cPort;
    done();
}
)",
           {{"sda", 1, 4}, {"scl", 1, 3}, {"port", 1, 6}}}};
}

INSTANTIATE_TEST_SUITE_P(Programs, BuiltInLibrary, ::testing::ValuesIn(Programs()),
                         [](const ::testing::TestParamInfo<TProgram>& info) { return info.param.Name; });

}  // namespace
}  // namespace dedavi::endtoend
