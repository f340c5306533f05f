/*
 * Tests for turning gputils device data into this program's device files. Three inputs feed the
 * build: the gpasm processor list (ParseGpasmProperties), a device header of EQU lines
 * (ParseDeviceHeader), and a linker script (ParseLinkerScript). BuildDeviceFiles combines one
 * processor with a header and a script into a TImportedDevice. Its MemoryMap text is read back
 * through TMcuInfo::LoadFromText so RAM, banks, pages and debug reservations can be checked, and
 * its Definition text is searched for declarations. TDeviceImporter finds devices in a catalogue
 * by name, and DeviceLibraries picks library units from the registers, bit positions and EEPROM
 * size a header shows.
 */
#include "link/DeviceImporter.h"

#include <gtest/gtest.h>

#include <regex>

#include "link/McuInfo.h"

namespace dedavi {
namespace {

// A made-up 14-bit core device in gputils' three forms: four banks, common RAM 0x70..0x7F, two
// code pages, an EEPROM, a DEBUG option and a register pair.
const char kGpasm[] =
    "Names          : pic16x99, p16x99, 16x99\n"
    "Class          : PIC14\n"
    "Bank Size      : 128 bytes\n"
    "Bank Number    : 4\n"
    "Common RAM     : 0x70 - 0x7F\n"
    "Max. RAM Addr. : 0x1FF\n"
    "Page Size      : 2048 words\n"
    "Page Number    : 2\n"
    "Program Size   : 4096 words\n"
    "Config         : 0x2007\n"
    "  Config Word  : address = 0x2007, mask = 0x3FFF, default = 0xFFFF\n"
    "      Directive: FOSC\n"
    "         Option:   LP      = 0x0000\n"
    "         Option:   HS      = 0x0002\n"
    "         Option:   EXTRC   = 0x0003 (default)\n"
    "      Directive: WDTE\n"
    "         Option:   OFF     = 0x0000\n"
    "         Option:   ON      = 0x0004 (default)\n"
    "      Directive: CP\n"
    "         Option:   ON      = 0x0000\n"
    "         Option:   OFF     = 0x2000 (default)\n"
    "      Directive: DEBUG\n"
    "         Option:   ON      = 0x0000\n"
    "         Option:   OFF     = 0x0800 (default)\n"
    "EEPROM Range   : 0x2100 - 0x217F\n"
    "Header File    : p16x99.inc\n"
    "Linker Script  : 16x99_g.lkr\n"
    "\n"
    "Names          : pic16x1, p16x1, 16x1\n"
    "Class          : PIC14E\n";

// Header for the same device. W and F come before the first section marker and so form the
// preamble. Register lines follow under bank markers, including the TMR1/TMR1L/TMR1H pair, then
// two bit sections. Those sections repeat TX9 and hold a TMR0 bit that clashes with a register
// name. After them come __MAXRAM, three __BADRAM entries, _CONFIG, and configuration options whose
// groups are split by blank lines and include aliases and the non-underscore DATA_CP_ON, and
// finally an IDLOC section.
const char kHeader[] =
    "W                EQU  H'0000'\n"
    "F                EQU  H'0001'\n"
    ";----- Register Files -----------------------------------------------------\n"
    ";-----Bank0------------------\n"
    "INDF             EQU  H'0000'\n"
    "TMR0             EQU  H'0001'\n"
    "PCL              EQU  H'0002'\n"
    "STATUS           EQU  H'0003'\n"
    "FSR              EQU  H'0004'\n"
    "PORTB            EQU  H'0006'\n"
    "PCLATH           EQU  H'000A'\n"
    "INTCON           EQU  H'000B'\n"
    "TMR1             EQU  H'000E'\n"
    "TMR1L            EQU  H'000E'\n"
    "TMR1H            EQU  H'000F'\n"
    ";-----Bank1------------------\n"
    "OPTION_REG       EQU  H'0081'\n"
    "TRISB            EQU  H'0086'\n"
    "TXSTA            EQU  H'0098'\n"
    ";----- STATUS Bits -----------------------------------------------------\n"
    "C                EQU  H'0000'\n"
    "DC               EQU  H'0001'\n"
    "Z                EQU  H'0002'\n"
    "RP0              EQU  H'0005'\n"
    "RP1              EQU  H'0006'\n"
    "IRP              EQU  H'0007'\n"
    ";----- TXSTA Bits -----------------------------------------------------\n"
    "BRGH             EQU  H'0002'\n"
    "TX9              EQU  H'0006'\n"
    "TX9              EQU  H'0006'\n"
    "TMR0             EQU  H'0003'    ; a bit named like a register\n"
    "       __MAXRAM  H'01FF'\n"
    "       __BADRAM  H'0005', H'0007'-H'0009'\n"
    "       __BADRAM  H'0105'\n"
    "_CONFIG          EQU  H'2007'\n"
    ";----- CONFIG Options --------------------------------------------------\n"
    "_FOSC_LP             EQU  H'3FFC'    ; LP oscillator\n"
    "_LP_OSC              EQU  H'3FFC'    ; LP oscillator\n"
    "_FOSC_HS             EQU  H'3FFE'    ; HS oscillator\n"
    "_HS_OSC              EQU  H'3FFE'    ; HS oscillator\n"
    "_FOSC_EXTRC          EQU  H'3FFF'    ; RC oscillator\n"
    "_RC_OSC              EQU  H'3FFF'    ; RC oscillator\n"
    "\n"
    "_WDTE_OFF            EQU  H'3FFB'\n"
    "_WDT_OFF             EQU  H'3FFB'\n"
    "_WDTE_ON             EQU  H'3FFF'\n"
    "_WDT_ON              EQU  H'3FFF'\n"
    "\n"
    "_CP_ON               EQU  H'1FFF'\n"
    "_CP                  EQU  H'1FFF'\n"
    "DATA_CP_ON           EQU  H'1FFF'\n"
    "_CP_OFF              EQU  H'3FFF'\n"
    "\n"
    "_DEBUG_ON            EQU  H'37FF'\n"
    "_DEBUG_OFF           EQU  H'3FFF'\n"
    ";----- IDLOC Equates --------------------------------------------------\n"
    "_IDLOC0          EQU  H'2000'\n";

// Sixteen blocks: four code pages (two for program words, plus .config and eedata), a protected
// SFR bank and a GPR bank for each of the four banks, and four SHAREBANK lines. The SHAREBANK
// lines all share one name and cover offsets 0x70..0x7F of each bank; only the bank-0 copy is left
// unprotected.
const char kLinker[] =
    "// a generic linker script\n"
    "CODEPAGE   NAME=page0      START=0x0               END=0x7FF\n"
    "CODEPAGE   NAME=page1      START=0x800             END=0xFFF\n"
    "CODEPAGE   NAME=.config    START=0x2007            END=0x2007         PROTECTED\n"
    "CODEPAGE   NAME=eedata     START=0x2100            END=0x217F         PROTECTED\n"
    "DATABANK   NAME=sfr0       START=0x0               END=0x1F           PROTECTED\n"
    "DATABANK   NAME=sfr1       START=0x80              END=0x9F           PROTECTED\n"
    "DATABANK   NAME=sfr2       START=0x100             END=0x10F          PROTECTED\n"
    "DATABANK   NAME=sfr3       START=0x180             END=0x18F          PROTECTED\n"
    "DATABANK   NAME=gpr0       START=0x20              END=0x6F\n"
    "DATABANK   NAME=gpr1       START=0xA0              END=0xEF\n"
    "DATABANK   NAME=gpr2       START=0x110             END=0x16F\n"
    "DATABANK   NAME=gpr3       START=0x190             END=0x1EF\n"
    "SHAREBANK  NAME=gprnobnk   START=0x70            END=0x7F\n"
    "SHAREBANK  NAME=gprnobnk   START=0xF0            END=0xFF           PROTECTED\n"
    "SHAREBANK  NAME=gprnobnk   START=0x170           END=0x17F          PROTECTED\n"
    "SHAREBANK  NAME=gprnobnk   START=0x1F0           END=0x1FF          PROTECTED\n";

// The parser splits the text into one processor per blank-line-separated block. The second block,
// with only Names and Class, is still returned.
TEST(GputilsFacts, ReadsGpasmProperties) {
  std::vector<TGpasmProcessor> list = ParseGpasmProperties(kGpasm);
  ASSERT_EQ(list.size(), 2u);
  const TGpasmProcessor& p = list[0];
  // The short name is the last entry of the Names line, upper-cased: "16x99" becomes "16X99".
  EXPECT_EQ(p.ShortName(), "16X99");
  EXPECT_EQ(p.Class, "PIC14");
  EXPECT_EQ(p.BankSize, 128);
  EXPECT_EQ(p.BankCount, 4);
  EXPECT_EQ(p.CommonFirst, 0x70);
  EXPECT_EQ(p.ProgramSize, 4096);
  EXPECT_EQ(p.EepromLast, 0x217F);
  ASSERT_EQ(p.ConfigWords.size(), 1u);
  EXPECT_EQ(p.ConfigWords[0].Address, 0x2007);
  ASSERT_EQ(p.ConfigWords[0].Directives.size(), 4u);
  // Directives and options keep text order: directive 0 is FOSC, whose third option is EXTRC;
  // directive 2 is CP, whose second option OFF has the value 0x2000.
  EXPECT_EQ(p.ConfigWords[0].Directives[0].Options[2].Name, "EXTRC");
  EXPECT_EQ(p.ConfigWords[0].Directives[2].Options[1].Value, 0x2000u);
  EXPECT_EQ(list[1].Class, "PIC14E");
}

TEST(GputilsFacts, ReadsHeaderSectionsAndLinkerBlocks) {
  TDeviceHeader h = ParseDeviceHeader(kHeader);
  // W and F sit before the first ";-----" marker and so land in the preamble, not among the
  // registers.
  ASSERT_EQ(h.Preamble.size(), 2u);
  // Eleven bank-0 lines plus OPTION_REG, TRISB and TXSTA make 14, so TXSTA is last.
  EXPECT_EQ(h.Registers.size(), 14u);
  EXPECT_EQ(h.Registers.back().Name, "TXSTA");
  EXPECT_EQ(h.Registers.back().Value, 0x98);
  // Six STATUS bits plus BRGH, TX9 twice and the TMR0 bit make 10: the parser keeps duplicates and
  // clashing names, and filtering happens later when the definition is built.
  EXPECT_EQ(h.Bits.size(), 10u);
  EXPECT_EQ(h.MaxRam, 0x1FF);
  ASSERT_EQ(h.BadRam.size(), 3u);
  // "H'0007'-H'0009'" becomes the pair (0x07, 0x09); with H'0005' before it and H'0105' after it,
  // three entries result.
  EXPECT_EQ(h.BadRam[1], std::make_pair(0x07, 0x09));
  ASSERT_EQ(h.ConfigWords.size(), 1u);
  ASSERT_EQ(h.ConfigOptions.size(), 1u);
  EXPECT_EQ(h.ConfigOptions[0].first, "CONFIG");
  const std::vector<THeaderSymbol>& options = h.ConfigOptions[0].second;
  // Blank lines number the option groups from 0: the FOSC lines are group 0, WDTE 1, CP 2 and
  // DEBUG 3, so the last option _DEBUG_OFF is in group 3.
  EXPECT_EQ(options.front().Group, 0);
  EXPECT_EQ(options.back().Name, "_DEBUG_OFF");
  EXPECT_EQ(options.back().Group, 3);

  std::vector<TLinkerBlock> blocks = ParseLinkerScript(kLinker);
  // The comment line is skipped, and the four SHAREBANK lines with the same name stay separate
  // blocks in script order, giving 16.
  ASSERT_EQ(blocks.size(), 16u);
  EXPECT_EQ(blocks[1].Name, "page1");
  EXPECT_EQ(blocks[1].Start, 0x800);
  EXPECT_FALSE(blocks[1].Protected);
  EXPECT_TRUE(blocks[15].Protected);
  EXPECT_EQ(blocks[15].Kind, "SHAREBANK");
}

// Each test gets the first processor built against the shared header and script, with the
// resulting memory map already loaded.
class BuiltDevice : public ::testing::Test {
 protected:
  // An ASSERT inside SetUp ends the test on a failed build, and the streamed error says why.
  void SetUp() override {
    std::string error;
    TGpasmProcessor p = ParseGpasmProperties(kGpasm)[0];
    ASSERT_TRUE(BuildDeviceFiles(p, kHeader, kLinker, device, error)) << error;
    map.LoadFromText(device.MemoryMap);
  }
  TImportedDevice device;
  TMcuInfo map;
};

TEST_F(BuiltDevice, MemoryMapFacts) {
  EXPECT_EQ(device.Name, "P16X99");
  // Only the four gpr blocks become RAM ranges; common RAM 0x70..0x7F is left out and appears as
  // the stack range instead.
  ASSERT_EQ(map.RamRanges.size(), 4u);
  EXPECT_EQ(map.RamRanges[0].First, 0x20);
  EXPECT_EQ(map.RamRanges[0].Last, 0x6F);
  EXPECT_EQ(map.RamRanges[3].First, 0x190);
  ASSERT_EQ(map.Banks.size(), 4u);
  EXPECT_EQ(map.Banks[2].First, 0x100);
  EXPECT_EQ(map.StackRange.First, 0x70);
  EXPECT_EQ(map.StackRange.Last, 0x7F);
  // Banks 1 to 3 must show the common bytes and the core registers at the same offsets as bank 0,
  // even though the header lists registers only for banks 0 and 1.
  for (int bank = 1; bank < 4; ++bank) {
    EXPECT_TRUE(map.IsMapped(bank, 0x70)) << bank;
    EXPECT_TRUE(map.IsMapped(bank, 0x7F)) << bank;
    EXPECT_TRUE(map.IsMapped(bank, 0x03)) << bank;  // STATUS everywhere
    EXPECT_TRUE(map.IsMapped(bank, 0x0A)) << bank;  // PCLATH everywhere
  }
  EXPECT_FALSE(map.IsMapped(1, 0x01));  // OPTION_REG is not TMR0
  EXPECT_TRUE(map.IsMapped(2, 0x01));   // TMR0 again in bank 2
  EXPECT_TRUE(map.IsMapped(3, 0x81));   // OPTION_REG again in bank 3
  EXPECT_TRUE(map.IsMapped(3, 0x86));   // TRISB again in bank 3
  // Address 0x05 is the first __BADRAM entry, so nothing is mapped there.
  EXPECT_FALSE(map.IsMapped(2, 0x05));  // unimplemented
  // 0x105 matches the third __BADRAM entry, index 2.
  EXPECT_EQ(map.BadRamIndex(0x105), 2);
  EXPECT_EQ(map.InterruptVectors, std::vector<int32_t>{4});
  ASSERT_EQ(map.Pages.size(), 2u);
  // Page 0 starts at word 4, where the single interrupt vector sits, rather than at the script's
  // 0.
  EXPECT_EQ(map.Pages[0].First, 4);
  EXPECT_EQ(map.Pages[1].Last, 0xFFF);
  // EEPROM Range 0x2100..0x217F gives 0x80 = 128 bytes, which is also why "eeprom" appears among
  // the libraries.
  EXPECT_EQ(map.EepromSize, 128);
  // The fixture's header names no USART, CCP, A/D or MSSP register.
  EXPECT_EQ(map.Libraries, (std::vector<std::string>{"math", "math_double", "icall", "soft_uart", "eeprom", "button",
                                                      "soft_i2c", "soft_spi", "lcd", "lcd8", "manchester"}));
  // 0xF00 lies 256 words below 0x1000, the end of the 4096-word program.
  EXPECT_EQ(map.IcdStart, 0xF00);  // the device has a DEBUG option
  // The debug executive's 13 bytes at the top of the highest bank's RAM.
  ASSERT_EQ(map.IcdBadRam.size(), 1u);
  // 0x1E3..0x1EF is 13 bytes ending at the top of gpr3, the highest bank's RAM block.
  EXPECT_EQ(map.IcdBadRam[0].First, 0x1E3);
  EXPECT_EQ(map.IcdBadRam[0].Last, 0x1EF);
  // gpr0 0x20..0x6F and gpr1 0xA0..0xEF give 80 bytes each, and gpr2 and gpr3 give 96 each; the 16
  // common bytes are added. The 13 debug bytes are not taken off.
  EXPECT_EQ(map.RamSize(), 80 + 80 + 96 + 96 + 16);
}

TEST_F(BuiltDevice, DefinitionDeclarations) {
  const std::string& c = device.Definition;
  struct Want {
    const char* line;
  } wanted[] = {
      {"register volatile unsigned char STATUS absolute 0x003;"},
      {"register volatile unsigned int TMR1 absolute 0x00E;"},  // the pair's 16-bit view
      {"register volatile unsigned char TMR1L absolute 0x00E;"},
      {"register volatile unsigned char TXSTA absolute 0x098;"},
      {"register volatile unsigned char STACK_0 absolute 0x070;"},
      {"register volatile unsigned char STACK_15 absolute 0x07F;"},
      {"const unsigned char W = 0;"},
      {"const unsigned char RP1 = 6;"},
      {"const unsigned char BRGH = 2;"},
      {"const unsigned int MaxRam = 0x1FF;"},
      {"const unsigned int _CONFIG = 0x2007;"},
  };
  // Each wanted line must appear verbatim. Addresses print as three hex digits, bit positions as
  // decimals, and MaxRam and _CONFIG as unsigned int hex. TMR1 gets an unsigned int because TMR1L
  // and TMR1H follow it, and STACK_0..STACK_15 cover the 16 common bytes.
  for (const Want& w : wanted) EXPECT_NE(c.find(w.line), std::string::npos) << w.line;
  // A bit named like a register, a repeated bit and non-configuration "_" names stay out.
  EXPECT_EQ(c.find("TMR0 = 3"), std::string::npos);
  // Two TX9 declarations one after the other would mean the repeated bit was emitted twice.
  EXPECT_EQ(c.find("TX9 = 6;\nconst unsigned char TX9"), std::string::npos);
  // _IDLOC0 comes after the configuration section and is not an option.
  EXPECT_EQ(c.find("_IDLOC0"), std::string::npos);
  // DATA_CP_ON has no leading underscore, so the regex in the next test could not catch it; it is
  // checked here.
  EXPECT_EQ(c.find("DATA_CP_ON"), std::string::npos);
  // Only the presence of notes is checked, not their wording.
  EXPECT_FALSE(device.Notes.empty());
}

TEST_F(BuiltDevice, ConfigurationOptionsInOrderWithCustomaryNames) {
  // Matches only underscore names with upper-case hex values, so _CONFIG and the option constants
  // are collected in the order they appear.
  std::regex underscore(R"(const unsigned int (_\w+) = (0x[0-9A-F]+);)");
  std::vector<std::pair<std::string, std::string>> found;
  for (std::sregex_iterator it(device.Definition.begin(), device.Definition.end(), underscore), end;
       it != end; ++it)
    found.emplace_back((*it)[1], (*it)[2]);
  // One name per value in each group, in header order: _LP_OSC, _HS_OSC, _RC_OSC, _WDT_OFF,
  // _WDT_ON and _CP_ON are kept. _FOSC_*, _WDTE_* and _CP do not appear.
  std::vector<std::pair<std::string, std::string>> want = {
      {"_CONFIG", "0x2007"},    {"_LP_OSC", "0x3FFC"},   {"_HS_OSC", "0x3FFE"},
      {"_RC_OSC", "0x3FFF"},    {"_WDT_OFF", "0x3FFB"},  {"_WDT_ON", "0x3FFF"},
      {"_CP_ON", "0x1FFF"},     {"_CP_OFF", "0x3FFF"},   {"_DEBUG_ON", "0x37FF"},
      {"_DEBUG_OFF", "0x3FFF"},
  };
  EXPECT_EQ(found, want);
}

TEST(DeviceImporter, RefusesOtherCoresAndUnknownNames) {
  TDeviceImporter importer;
  importer.SetCatalogue(kGpasm);
  // Lookup accepts any of the three catalogue names in any case; "P16X99" matches "p16x99" once
  // case is ignored.
  EXPECT_NE(importer.Find("P16X99"), nullptr);
  EXPECT_NE(importer.Find("pic16x99"), nullptr);
  EXPECT_NE(importer.Find("16x99"), nullptr);
  EXPECT_EQ(importer.Find("P16X98"), nullptr);
  TImportedDevice out;
  std::string error;
  // Import fails for a name the catalogue lacks, and says so in the error.
  EXPECT_FALSE(importer.Import("P16X98", out, error));
  EXPECT_NE(error.find("unknown device"), std::string::npos);
  // The second catalogue entry has class PIC14E, which the builder refuses before reading the
  // header or script.
  EXPECT_FALSE(BuildDeviceFiles(ParseGpasmProperties(kGpasm)[1], kHeader, kLinker, out, error));
  EXPECT_NE(error.find("not a 14-bit core"), std::string::npos);
  // Class PIC14 alone does not admit a device; its name must belong to a known family.
  EXPECT_TRUE(importer.ClassicMidRange().empty());  // "16X99" is of no family we know
}

TEST(DeviceImporter, ClassicMidRangeTakesEveryFamilyOfTheCore) {
  // Keeps only the first processor block, up to the blank line before the second "Names".
  std::string one = std::string(kGpasm).substr(0, std::string(kGpasm).find("\n\nNames"));
  std::string catalogue;
  for (const char* name : {"16f84a", "16lf727", "16hv616", "12hv752", "12c671", "12ce674", "16cr83",
                           "10f320", "10lf322", "rf675f", "16x99"}) {
    std::string block = one;
    // Replaces the first line, up to but not including its newline, so every copy keeps the PIC14
    // class and layout and differs only in its single name.
    block.replace(0, block.find('\n'), std::string("Names          : ") + name);
    catalogue += block + "\n\n";
  }
  // A PIC14E entry closes the catalogue and must be left out.
  catalogue += "Names          : pic16f1829, p16f1829, 16f1829\nClass          : PIC14E\n";
  TDeviceImporter importer;
  importer.SetCatalogue(catalogue);
  // Catalogue order is kept and names become "P" plus the upper-cased name. rf675f and 16x99 are
  // dropped even though their class is PIC14, as is the PIC14E device.
  std::vector<std::string> want = {"P16F84A", "P16LF727", "P16HV616", "P12HV752", "P12C671",
                                   "P12CE674", "P16CR83", "P10F320",  "P10LF322"};
  EXPECT_EQ(importer.ClassicMidRange(), want);
}

// The last program word of a device with OSCCAL holds its factory calibration; a linker script
// that leaves it open does not make it code space.
TEST(DeviceImporter, CalibrationWordStaysOutOfCodeSpace) {
  TGpasmProcessor p = ParseGpasmProperties(kGpasm)[0];
  std::string header = kHeader;
  // The first "TXSTA" is the register line, not the later "TXSTA Bits" marker, so OSCCAL lands in
  // the register section at 0x8F.
  header.insert(header.find("TXSTA"), "OSCCAL           EQU  H'008F'\n");
  struct Case {
    std::string header, linker;
    int32_t lastCode;
  } cases[] = {
      {kHeader, kLinker, 0xFFF},   // no calibration register
      {header, kLinker, 0xFFE},    // the script leaves the word open
      {header, std::string(kLinker).replace(std::string(kLinker).find("END=0xFFF"), 9, "END=0xFFE") +
                   "CODEPAGE   NAME=.oscval    START=0xFFF             END=0xFFF          PROTECTED\n",
       0xFFE},                     // the script keeps it already
  };
  for (const Case& c : cases) {
    TImportedDevice out;
    std::string error;
    ASSERT_TRUE(BuildDeviceFiles(p, c.header, c.linker, out, error)) << error;
    TMcuInfo map;
    map.LoadFromText(out.MemoryMap);
    ASSERT_FALSE(map.Pages.empty());
    // Without OSCCAL the last code word is 0xFFF. With it, 0xFFF is held back whether the script
    // leaves it open or already protects it as .oscval, so it never drops to 0xFFE twice.
    EXPECT_EQ(map.Pages.back().Last, c.lastCode) << out.MemoryMap;
  }
}

TEST(DeviceImporter, MalformedFactsFailWithAMessage) {
  TGpasmProcessor p = ParseGpasmProperties(kGpasm)[0];
  struct Case {
    std::string header, linker, message;
  } cases[] = {
      {kHeader, "", "no 16 bytes of bank-0 RAM"},
      {"", kLinker, "core register INDF"},
      {kHeader, std::string(kLinker) + "DATABANK NAME=gpr9 START=0x0 END=0x7FFFFFFF\n", "core"},
      {kHeader, "DATABANK NAME=gpr0 START=0x20 END=0x7F\n", "no code page"},
  };
  for (const Case& c : cases) {
    TImportedDevice out;
    std::string error;
    bool ok = BuildDeviceFiles(p, c.header, c.linker, out, error);
    // "core" is a marker, not an expected message: the 0..0x7FFFFFFF bank must build.
    if (c.message == "core") {
      EXPECT_TRUE(ok) << error;  // an absurd block is clipped to the banks
    } else {
      EXPECT_FALSE(ok);
      EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
  }
}

TEST(DeviceImporter, WithoutCommonRamTheWSaveOffsetStaysFreeInEveryBank) {
  std::string gpasm = kGpasm;
  // Replaces the 18 characters of "Bank Number    : 4", so the script's two banks match; the
  // script declares no SHAREBANK.
  gpasm.replace(gpasm.find("Bank Number    : 4"), 18, "Bank Number    : 2");
  const char linker[] =
      "CODEPAGE   NAME=page       START=0x0               END=0x7FF\n"
      "DATABANK   NAME=sfr0       START=0x0               END=0x1F           PROTECTED\n"
      "DATABANK   NAME=sfr1       START=0x80              END=0x9F           PROTECTED\n"
      "DATABANK   NAME=gpr0       START=0x20              END=0x7F\n"
      "DATABANK   NAME=gpr1       START=0xA0              END=0xBF\n";
  TImportedDevice device;
  std::string error;
  ASSERT_TRUE(BuildDeviceFiles(ParseGpasmProperties(gpasm)[0], kHeader, linker, device, error))
      << error;
  TMcuInfo map;
  map.LoadFromText(device.MemoryMap);
  // The scratch registers sit where bank 1 has RAM at the same offsets, and bank 1 keeps the
  // bytes where the interrupt's W save lands.
  EXPECT_EQ(map.StackRange.First, 0x30);
  EXPECT_EQ(map.BankOf(map.StackRange.First), 0);
  // 0xBE, 0xBF and 0x3F must be withheld from every RAM range; 0x3F and 0xBF share offset 0x3F.
  for (const TRamRange& r : map.RamRanges) {
    EXPECT_FALSE(r.Contains(0xBE));
    EXPECT_FALSE(r.Contains(0xBF));
    EXPECT_FALSE(r.Contains(0x3F));
  }
  EXPECT_FALSE(map.IsMapped(1, 0x3F));
}

// A unit is listed only for a device whose registers (or EEPROM size) show its peripheral;
// the units that need none are listed everywhere, in the family's order.
TEST(DeviceLibraries, FollowThePeripheralsTheHeaderNames) {
  struct Case {
    const char* Name;
    std::vector<const char*> Registers;
    int32_t Eeprom;
    std::vector<std::string> Units;
  } cases[] = {
      {"bare", {"PORTB"}, 0, {"math", "math_double", "icall", "soft_uart", "button", "soft_i2c", "soft_spi", "lcd", "lcd8", "manchester"}},
      {"everything", {"TXREG", "CCPR1L", "ADCON0", "SSPBUF", "SSPCON2"}, 256, {"math", "math_double", "icall", "usart", "soft_uart", "pwm", "adc", "eeprom", "button", "i2c", "soft_i2c", "spi", "soft_spi", "lcd", "lcd8", "manchester"}},
      {"slave-only SSP", {"SSPBUF"}, 0, {"math", "math_double", "icall", "soft_uart", "button", "soft_i2c", "spi", "soft_spi", "lcd", "lcd8", "manchester"}},
      {"second USART's name only", {"TX1REG"}, 0, {"math", "math_double", "icall", "usart", "soft_uart", "button", "soft_i2c", "soft_spi", "lcd", "lcd8", "manchester"}},
      {"EEPROM registers without EEPROM", {"EEDATA", "SSP1BUF", "SSP1CON2"}, 0, {"math", "math_double", "icall", "soft_uart", "button", "i2c", "soft_i2c", "spi", "soft_spi", "lcd", "lcd8", "manchester"}},
      {"EEPROM and A/D", {"ADCON0"}, 64, {"math", "math_double", "icall", "soft_uart", "adc", "eeprom", "button", "soft_i2c", "soft_spi", "lcd", "lcd8", "manchester"}},
      {"A/D with a 4-bit channel field", {"ADCON0", "CHS0=2"}, 0, {"math", "math_double", "icall", "soft_uart", "button", "soft_i2c", "soft_spi", "lcd", "lcd8", "manchester"}},
      {"P16F88x A/D", {"ADCON0", "ADCON1", "CHS0=2", "ADCS0=6", "ADFM=7"}, 0, {"math", "math_double", "icall", "soft_uart", "adc_f88x", "button", "soft_i2c", "soft_spi", "lcd", "lcd8", "manchester"}},
      {"P16F690 A/D: clock in ADCON1", {"ADCON0", "ADCON1", "CHS0=2", "CHS3=5", "ADCS1=5", "ADCS0=4", "ADFM=7"}, 0, {"math", "math_double", "icall", "soft_uart", "adc_f690", "button", "soft_i2c", "soft_spi", "lcd", "lcd8", "manchester"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeviceHeader header;
    // The bits of the converter the adc unit drives, unless a case places or adds one.
    header.Bits = {{"CHS0", 3}, {"ADCS1", 7}, {"ADFM", 7}};
    for (const std::string r : c.Registers)
      if (const size_t eq = r.find('='); eq != std::string::npos) {
        const std::string name = r.substr(0, eq);
        auto bit = std::find_if(header.Bits.begin(), header.Bits.end(), [&](const auto& b) { return b.Name == name; });
        // A bit the defaults lack is appended, and the iterator from insert points at the new
        // element so its value can be set.
        if (bit == header.Bits.end()) bit = header.Bits.insert(header.Bits.end(), THeaderSymbol{name, 0});
        bit->Value = std::stoll(r.substr(eq + 1));
      } else {
        // The register's address plays no part here, so every register gets 0x10.
        header.Registers.push_back({r, 0x10});
      }
    // The expected lists keep Pic16Libraries' order. EEDATA without an EEPROM size gives no
    // "eeprom", SSPBUF alone gives "spi" without "i2c", and TX1REG still gives "usart".
    EXPECT_EQ(DeviceLibraries(Pic16Libraries(), header, c.Eeprom), c.Units);
  }
}

// A PIC16 lists the A/D unit written for its converter's layout: where the channel field, the
// clock and the justification sit, how wide the field is, how wide the result; none for a layout
// no unit drives.
TEST(DeviceLibraries, Pic16ListsTheAdcUnitOfItsLayout) {
  struct Case {
    const char* Name;
    std::vector<const char*> Registers;
    std::vector<std::pair<std::string, int64_t>> Bits;
    std::vector<std::string> Adc;
  } cases[] = {
      {"3-bit field from bit 3 (P16F877A)", {"ADCON0", "ADCON1", "ADRESH", "ADRESL"},
       {{"CHS0", 3}, {"CHS2", 5}, {"ADCS1", 7}, {"ADFM", 7}}, {"adc"}},
      {"the same, 8 bits in ADRES (P16F74)", {"ADCON0", "ADCON1", "ADRES"},
       {{"CHS0", 3}, {"CHS2", 5}, {"ADCS1", 7}, {"GO", 2}}, {"adc_adres"}},
      {"8 bits, a 2-bit field (P16C71)", {"ADCON0", "ADCON1", "ADRES"}, {{"CHS0", 3}, {"CHS1", 4}, {"ADCS1", 7}},
       {"adc_c71"}},
      {"clock above a 4-bit field (P16F887)", {"ADCON0", "ADCON1"},
       {{"CHS0", 2}, {"CHS3", 5}, {"ADCS0", 6}, {"ADCS1", 7}, {"ADFM", 7}}, {"adc_f88x"}},
      {"ADFM in ADCON0, clock in ADCON1, 4-bit field (P16F690)", {"ADCON0", "ADCON1", "ANSEL"},
       {{"CHS0", 2}, {"CHS2", 4}, {"CHS3", 5}, {"ADCS0", 4}, {"ADFM", 7}}, {"adc_f690"}},
      {"the same, 3-bit field, VCFG0 above it (P16F913)", {"ADCON0", "ADCON1", "ANSEL"},
       {{"CHS0", 2}, {"CHS2", 4}, {"VCFG0", 5}, {"ADCS0", 4}, {"ADFM", 7}}, {"adc_f684"}},
      {"clock in ANSEL, 3-bit field (P12F683)", {"ADCON0", "ANSEL"},
       {{"CHS0", 2}, {"CHS1", 3}, {"CHS2", 4}, {"ADCS0", 4}, {"ADFM", 7}}, {"adc_f683"}},
      {"clock in ANSEL, 2-bit field (P12F675)", {"ADCON0", "ANSEL"},
       {{"CHS0", 2}, {"CHS1", 3}, {"ADCS0", 4}, {"ADFM", 7}}, {"adc_f675"}},
      {"8 bits, clock in ADCON1 (P16F722)", {"ADCON0", "ADCON1", "ADRES", "ANSELA"},
       {{"CHS0", 2}, {"CHS3", 5}, {"ADCS0", 4}}, {"adc_f72x"}},
      {"one ADCON (P10F320)", {"ADCON", "ADRES"}, {{"CHS0", 2}, {"CHS2", 4}, {"ADCS0", 5}}, {"adc_f320"}},
      {"clock bits where no unit has them", {"ADCON0", "ADCON1"}, {{"CHS0", 2}, {"CHS3", 5}, {"ADCS0", 3}, {"ADFM", 7}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeviceHeader header;
    // Each case names only registers and bit positions; the layout they form decides which "adc"
    // unit, if any, is listed.
    for (const char* r : c.Registers) header.Registers.push_back({r, 0x10});
    for (const auto& [name, at] : c.Bits) header.Bits.push_back({name, at});
    std::vector<std::string> adc;
    // Only the units starting with "adc" are compared, so the other units do not matter here.
    for (const std::string& unit : DeviceLibraries(Pic16Libraries(), header, 0))
      if (unit.starts_with("adc")) adc.push_back(unit);
    EXPECT_EQ(adc, c.Adc);
  }
}

// A PIC18 lists the A/D unit written for its converter's layout, and none for a layout no unit
// drives.
TEST(DeviceLibraries, Pic18ListsTheAdcUnitOfItsLayout) {
  struct Case {
    const char* Name;
    std::vector<const char*> Registers;
    std::vector<std::pair<std::string, int64_t>> Bits;
    std::vector<std::string> Adc;
  } cases[] = {
      {"3-bit channel field (P18F452)", {"ADCON0", "ADCON1"}, {{"CHS0", 3}, {"ADCS1", 7}, {"ADFM", 7}}, {"adc"}},
      {"ADCON2 (P18F4550)", {"ADCON0", "ADCON1", "ADCON2"},
       {{"ADCS0", 0}, {"ADCS1", 1}, {"ADFM", 7}, {"CHS0", 2}}, {"adc_adcon2"}},
      {"5-bit field, CHS4 at bit 6 (K22, K80, K90)", {"ADCON0", "ADCON1", "ADCON2"},
       {{"ADCS0", 0}, {"ADFM", 7}, {"CHS0", 2}, {"CHS4", 6}}, {"adc_k22"}},
      {"CHS4 elsewhere", {"ADCON0", "ADCON2"}, {{"ADCS0", 0}, {"ADFM", 7}, {"CHS0", 2}, {"CHS4", 7}}, {}},
      {"4-bit field, clock in ADCON1 (J parts)", {"ADCON0", "ADCON1"}, {{"ADCS0", 0}, {"ADFM", 7}, {"CHS0", 2}}, {"adc_j11"}},
      {"ADCON2, no channel bits named (P18F25K50)", {"ADCON0", "ADCON1", "ADCON2"}, {{"ADCS0", 0}, {"ADFM", 7}, {"GO", 1}}, {"adc_k50"}},
      {"channel groups through ADCHS (P18F2331)", {"ADCON0", "ADCON1", "ADCON2", "ADCON3", "ADCHS"},
       {{"ACMOD0", 2}, {"GO", 1}, {"GASEL0", 0}, {"GCSEL0", 2}, {"GBSEL0", 4}, {"GDSEL0", 6}, {"ADCS0", 0}, {"ADFM", 7}},
       {"adc_adchs"}},
      {"ADCHS with the groups elsewhere", {"ADCON0", "ADCON2", "ADCHS"},
       {{"ACMOD0", 2}, {"GO", 1}, {"GASEL0", 0}, {"GBSEL0", 2}, {"GCSEL0", 4}, {"GDSEL0", 6}, {"ADCS0", 0}, {"ADFM", 7}}, {}},
      {"ADCON2, justification elsewhere", {"ADCON0", "ADCON2"}, {{"ADCS0", 0}, {"ADFM", 0}, {"CHS0", 2}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeviceHeader header;
    for (const char* r : c.Registers) header.Registers.push_back({r, 0x10});
    for (const auto& [name, at] : c.Bits) header.Bits.push_back({name, at});
    std::vector<std::string> adc;
    // The same check against the PIC18 family's units; the last cases move one bit and must yield
    // no unit.
    for (const std::string& unit : DeviceLibraries(Pic18Libraries(), header, 0))
      if (unit.starts_with("adc")) adc.push_back(unit);
    EXPECT_EQ(adc, c.Adc);
  }
}

// The second MSSP's units follow its own registers, and a data EEPROM beyond 256 bytes gets the
// unit with the two-byte address instead of the other.
TEST(DeviceLibraries, Pic18ListsTheSecondMsspAndTheEepromUnitOfItsSize) {
  struct Case {
    const char* Name;
    std::vector<const char*> Registers;
    int32_t Eeprom;
    std::vector<std::string> Units;
  } cases[] = {
      {"one MSSP, 256 bytes (P18F452)", {"SSPBUF", "SSPCON2", "EEDATA"}, 256, {"eeprom", "i2c", "spi"}},
      {"two MSSPs, 1024 bytes (P18F26K22)", {"SSP1BUF", "SSP1CON2", "SSP2BUF", "SSP2CON2", "EEADRH"}, 1024,
       {"eeprom_eeadrh", "i2c", "i2c2", "spi", "spi2"}},
      {"second module without master mode", {"SSP1BUF", "SSP1CON2", "SSP2BUF"}, 0, {"i2c", "spi", "spi2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TDeviceHeader header;
    for (const char* r : c.Registers) header.Registers.push_back({r, 0x10});
    std::vector<std::string> units;
    // Only eeprom, i2c and spi units are kept. A second module without SSP2CON2 gets "spi2" but no
    // "i2c2", and 1024 bytes with EEADRH gives "eeprom_eeadrh" instead of "eeprom".
    for (const std::string& unit : DeviceLibraries(Pic18Libraries(), header, c.Eeprom))
      if (unit.starts_with("eeprom") || unit.starts_with("i2c") || unit.starts_with("spi")) units.push_back(unit);
    EXPECT_EQ(units, c.Units);
  }
}

}  // namespace
}  // namespace dedavi
