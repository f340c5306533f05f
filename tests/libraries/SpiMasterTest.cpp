// The MSSP SPI master with its data out wired back to its data in (RC5 to RC4): every byte
// sent comes back, the module is given exactly the bytes sent, and the advanced set-up puts the
// choices the program names into SSPCON and SSPSTAT (a master clock beyond the four there are
// gives the first, not a slave mode).

#include "BusLibraryHarness.h"

namespace dedavi::libraries {
namespace {

class SpiMaster : public BusLibraryFixture {};

const char* const kLoopBack = R"(
unsigned char first, second, con, stat, conAdvanced, statAdvanced, afterAdvanced, conNoMaster;
void main(void)
{
    TRISC = 0x10;
    SPI_Init();
    con = SSPCON_REG;
    stat = SSPSTAT;
    first = SPI_Read(0xA5);
    SPI_Write(0x3C);
    second = SPI_Read(0x81);
    SPI_Init_Advanced(_SPI_MASTER_OSC_DIV16, _SPI_DATA_SAMPLE_END, _SPI_CLK_IDLE_HIGH, _SPI_IDLE_2_ACTIVE);
    conAdvanced = SSPCON_REG;
    statAdvanced = SSPSTAT;
    afterAdvanced = SPI_Read(0x5A);
    SPI_Init_Advanced(9, 0, 0, 0);
    conNoMaster = SSPCON_REG;
    done();
}
)";

// The routines also go by the first module's number (SPI1_Read), as on chips with two.
TEST_F(SpiMaster, LoopsBytesBackThroughTheModule) {
  for (const std::string& device : LibraryDevices())
    for (const std::string prefix : {"SPI_", "SPI1_"}) {
      SCOPED_TRACE(device + " " + prefix);
      const bool pic18 = TargetOf(device).Pic18;
      std::string source = kLoopBack;
      for (size_t at; (at = source.find("SSPCON_REG")) != std::string::npos;)
        source.replace(at, 10, pic18 ? "SSPCON1" : "SSPCON");
      for (size_t at = 0; (at = source.find("SPI_", at)) != std::string::npos; at += prefix.size())
        if (at == 0 || source[at - 1] != '_') source.replace(at, 4, prefix);
      const TTraceRun run = BuildAndTrace(
          "spi" + device + (prefix == "SPI1_" ? "n" : ""), device, source, {"sspbuf"},
          {"first", "second", "con", "stat", "conAdvanced", "statAdvanced", "afterAdvanced", "conNoMaster"},
          "node loop\nattach loop portc5 portc4\n");
      if (HasFailure()) return;
      EXPECT_EQ(run.Values.at("first"), 0xA5u);
      EXPECT_EQ(run.Values.at("second"), 0x81u);
      EXPECT_EQ(run.Values.at("afterAdvanced"), 0x5Au);
      EXPECT_EQ(run.Values.at("con") & 0x3F, 0x20u);
      EXPECT_EQ(run.Values.at("stat") & 0xC0, 0x40u);
      EXPECT_EQ(run.Values.at("conAdvanced") & 0x3F, 0x31u);
      EXPECT_EQ(run.Values.at("statAdvanced") & 0xC0, 0x80u);
      EXPECT_EQ(run.Values.at("conNoMaster") & 0x3F, 0x20u) << "a clock choice beyond the master modes";
      std::vector<unsigned> sent;
      for (const TRegisterWrite& w : run.Writes)
        if (w.Register == "sspbuf") sent.push_back(w.Value);
      EXPECT_EQ(sent, (std::vector<unsigned>{0xA5, 0x3C, 0x81, 0x5A}));
    }
}

}  // namespace
}  // namespace dedavi::libraries
