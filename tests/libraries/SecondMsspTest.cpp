// The second MSSP on the P18F26K22 (SCL2/SCK2 RB1, SDA2/SDI2 RB2, SDO2 RB3) in gpsim: I2C2_
// against a 24xx024 EEPROM on its pins, SPI2_ with data out wired to data in, each in a program
// that drives the first module too, so a routine reaching the other module's registers shows.
// A chip without the module stops the build naming the register (MissingPeripheral).

#include <cstdio>

#include "SerialLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class SecondMssp : public SerialLibraryFixture {};

// The module steps read back from the writes: S, Sr, P, R (receive), A or N (acknowledge a
// received byte or not) from the bits each SSP2CON2 write sets, the bytes from SSP2BUF.
std::vector<std::string> ModuleSteps(const std::vector<TRegisterWrite>& writes) {
  std::vector<std::string> out;
  unsigned before = 0;
  for (const TRegisterWrite& w : writes) {
    if (w.Register == "ssp2buf") {
      char text[4];
      std::snprintf(text, sizeof text, "%02X", w.Value);
      out.push_back(text);
    } else if (w.Register == "ssp2con2") {
      const unsigned set = w.Value & ~before;
      if (set & 0x01) out.push_back("S");
      if (set & 0x02) out.push_back("Sr");
      if (set & 0x04) out.push_back("P");
      if (set & 0x08) out.push_back("R");
      if (set & 0x10) out.push_back(w.Value & 0x20 ? "N" : "A");
      before = w.Value;
    }
  }
  return out;
}

TEST_F(SecondMssp, I2cWritesAndReadsBackAnEepromOnTheSecondModule) {
  Build("P18F26K22", 20, R"(
unsigned char idleBefore, ackAddress, ackRead, first, second;
void done(void) {}
void main(void)
{
  ANSELB = 0;
  I2C1_Init(100000);
  I2C2_Init(100000);
  idleBefore = I2C2_Is_Idle();
  I2C2_Send_Start();
  ackAddress = I2C2_Wr(0xA0);
  I2C2_Wr(0x10);
  I2C2_Wr(0x5A);
  I2C2_Wr(0xC3);
  I2C2_Send_Stop();
  Delay_ms(6);
  I2C2_Send_Start();
  I2C2_Wr(0xA0);
  I2C2_Wr(0x10);
  I2C2_Send_Restart();
  ackRead = I2C2_Wr(0xA1);
  first = I2C2_Rd(1);
  second = I2C2_Rd(0);
  I2C2_Send_Stop();
  I2C_Send_Start();
  I2C_Wr(0x90);
  I2C_Send_Stop();
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"ssp2con2", "ssp2buf", "ssp1buf", "ssp2add"}, {},
                           {{"idleBefore", 1}, {"ackAddress", 1}, {"ackRead", 1}, {"first", 1}, {"second", 1}},
                           3000000,
                           {"module library libgpsim_modules", "module load e24xx024 ee", "module load pullup rsda",
                            "module load pullup rscl", "node sda", "node scl", "attach sda portb2 ee.SDA rsda.pin",
                            "attach scl portb1 ee.SCL rscl.pin"});
  EXPECT_EQ(run.Variables.at("idleBefore"), 1u);
  EXPECT_EQ(run.Variables.at("ackAddress"), 0u);
  EXPECT_EQ(run.Variables.at("ackRead"), 0u);
  EXPECT_EQ(run.Variables.at("first"), 0x5Au) << "the EEPROM kept what the second module wrote";
  EXPECT_EQ(run.Variables.at("second"), 0xC3u);
  const std::vector<std::string> expected{"S", "A0", "10", "5A", "C3", "P", "S", "A0", "10",
                                          "Sr", "A1", "R", "A", "R", "N", "P"};
  EXPECT_EQ(ModuleSteps(run.Writes), expected);
  // 20 MHz / (4 * 100 kHz): I2C2_Init loads the second module's reload; the first module's
  // routine writes its own buffer only.
  EXPECT_EQ(run.WritesTo("ssp2add"), (std::vector<unsigned>{50}));
  EXPECT_EQ(run.WritesTo("ssp1buf"), (std::vector<unsigned>{0x90}));
}

TEST_F(SecondMssp, SpiLoopsBytesBackThroughTheSecondModule) {
  Build("P18F26K22", 20, R"(
unsigned char first, second, con, conAdvanced, statAdvanced, afterAdvanced;
void done(void) {}
void main(void)
{
  ANSELB = 0;
  TRISB = 0xF5;  /* SCK2 and SDO2 outputs */
  SPI_Init();
  SPI2_Init();
  con = SSP2CON1;
  first = SPI2_Read(0xA5);
  SPI2_Write(0x3C);
  SPI_Write(0x77);
  second = SPI2_Read(0x81);
  SPI2_Init_Advanced(_SPI_MASTER_OSC_DIV16, _SPI_DATA_SAMPLE_END, _SPI_CLK_IDLE_HIGH, _SPI_IDLE_2_ACTIVE);
  conAdvanced = SSP2CON1;
  statAdvanced = SSP2STAT;
  afterAdvanced = SPI2_Read(0x5A);
  done();
}
)");
  if (HasFailure()) return;
  const TChipRun run = Run({"ssp2buf", "ssp1buf"}, {},
                           {{"first", 1}, {"second", 1}, {"con", 1}, {"conAdvanced", 1}, {"statAdvanced", 1},
                            {"afterAdvanced", 1}},
                           300000, {"node loop", "attach loop portb3 portb2"});
  EXPECT_EQ(run.Variables.at("first"), 0xA5u);
  EXPECT_EQ(run.Variables.at("second"), 0x81u);
  EXPECT_EQ(run.Variables.at("afterAdvanced"), 0x5Au);
  EXPECT_EQ(run.Variables.at("con") & 0x3F, 0x20u);
  EXPECT_EQ(run.Variables.at("conAdvanced") & 0x3F, 0x31u);
  EXPECT_EQ(run.Variables.at("statAdvanced") & 0xC0, 0x80u);
  EXPECT_EQ(run.WritesTo("ssp2buf"), (std::vector<unsigned>{0xA5, 0x3C, 0x81, 0x5A}));
  EXPECT_EQ(run.WritesTo("ssp1buf"), (std::vector<unsigned>{0x77}));
}

}  // namespace
}  // namespace dedavi::libraries
