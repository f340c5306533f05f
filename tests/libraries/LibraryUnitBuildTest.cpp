// Library units as a build meets them: a unit that does not compile fails the build that needed
// it, naming the unit, and leaves nothing that a later build would take for a good unit; the
// MSSP units build on parts that name the module's registers otherwise.

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class LibraryUnitBuild : public SerialLibraryFixture {
 protected:
  void CopyDevice(const std::string& device) {
    for (const char* ext : {".c", ".tlk"})
      fs::copy_file(fs::path(DEDAVI_PROGRAM_DIR) / "Defs" / (device + ext), Home + "Defs/" + device + ext,
                    fs::copy_options::overwrite_existing);
  }
};

const char* const kNothing = "void done(void) {}\nvoid main(void)\n{\n  done();\n}\n";

TEST_F(LibraryUnitBuild, AUnitThatDoesNotCompileFailsTheBuildUntilItIsMended) {
  const std::string source = Home + "Uses/p16/button.c";
  const std::string original = TBuildTestFolder::Read(source);
  Dir.Write("home/Uses/p16/button.c", original + "\nunsigned char broken(void) { return no_such_name; }\n");

  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);  // the second build must not take anything the first left for current
    const std::string output = Build("P16F877A", 4, kNothing, false);
    EXPECT_NE(output.find("Library unit button.c could not be compiled for P16F877A"), std::string::npos) << output;
    EXPECT_NE(output.find("no_such_name"), std::string::npos) << output;
    EXPECT_NE(output.find("build failed"), std::string::npos) << output;
    EXPECT_EQ(output.find("build succeeded"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(Home + "Uses/p16/button.tvl"));
    EXPECT_FALSE(fs::exists(Base + ".hex"));
  }

  Dir.Write("home/Uses/p16/button.c", original);
  const std::string output = Build("P16F877A", 4, kNothing);
  EXPECT_NE(output.find("build succeeded"), std::string::npos) << output;
  EXPECT_TRUE(fs::exists(Home + "Uses/p16/button.tvl"));
}

// The P18F4431 family's SSP names its control register SSPCON, the P18F65J94 family numbers every
// MSSP register; each build compiles the units afresh for its own device. (gpsim models neither.)
TEST_F(LibraryUnitBuild, TheMsspUnitsBuildWhateverThePartCallsTheRegisters) {
  struct Case {
    const char* Device;
    const char* Calls;
  } cases[] = {
      {"P18F4431", "SPI_Init(); SPI1_Init(); r = SPI_Read(1); SPI1_Write(r);"},
      {"P18F2331", "SPI1_Init_Advanced(_SPI_MASTER_OSC_DIV16, 0, 0, 0); r = SPI1_Read(2);"},
      {"P18F65J94", "SPI1_Init(); r = SPI_Read(1); I2C1_Init(100000); I2C_Send_Start(); r = I2C_Wr(0xA0);"},
      {"P18F452", "SPI1_Init(); r = SPI1_Read(1); I2C_Init(100000); r = I2C_Rd(0);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Device);
    CopyDevice(c.Device);
    const std::string output = Build(c.Device, 8,
                                     std::string("unsigned char r;\nvoid done(void) {}\nvoid main(void)\n{\n  ") +
                                         c.Calls + "\n  done();\n}\n");
    EXPECT_EQ(output.find("Undeclared"), std::string::npos) << output;
    EXPECT_EQ(output.find("could not be compiled"), std::string::npos) << output;
    EXPECT_NE(output.find("build succeeded"), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace dedavi::libraries
