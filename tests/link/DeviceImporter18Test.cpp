// PIC18 definitions and memory maps from gputils' device facts: a made-up device shows each rule
// and each refusal; the parts people use are checked against the installed gputils.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>

#include "link/DeviceImporter.h"
#include "link/DeviceLayout.h"
#include "link/McuInfo.h"
#include "project/Paths.h"

namespace dedavi {
namespace {

// A made-up PIC18: access split at 0x60, RAM up to 0x1FF, 16K bytes of ROM, two configuration
// bytes, an EEPROM and a DEBUG option.
const char kGpasm[] =
    "Names          : pic18x99, p18x99, 18x99\n"
    "Class          : PIC16E\n"
    "Bank Size      : 256 bytes\n"
    "Access Split   : 0x60\n"
    "Max. RAM Addr. : 0xFFF\n"
    "Program Size   : 16384 bytes\n"
    "Config Range   : 0x300000 - 0x30000D\n"
    "  Config Word  : address = 0x300001, mask = 0x8F, default = 0x87\n"
    "      Directive: FOSC\n"
    "         Option:   LP    = 0x00\n"
    "         Option:   HS    = 0x02\n"
    "         Option:   RC    = 0x07 (default)\n"
    "      Directive: IESO\n"
    "         Option:   OFF   = 0x00\n"
    "         Option:   ON    = 0x80 (default)\n"
    "  Config Word  : address = 0x300006, mask = 0x85, default = 0x85\n"
    "      Directive: DEBUG\n"
    "         Option:   ON    = 0x00\n"
    "         Option:   OFF   = 0x80 (default)\n"
    "EEPROM Range   : 0xF00000 - 0xF0007F\n"
    "Header File    : p18x99.inc\n"
    "Linker Script  : 18x99_g.lkr\n";

// A gpasm-style header for the made-up part: constants, a register section, bit sections, __MAXRAM
// and __BADRAM lines, configuration addresses and option values. GIE appears under both INTCON and
// INTCON1 with the same value. TMR0 and TMR0L share 0xFD6. _FOSC_RC_1H holds 0x77, not the value
// the gpasm options give, so the importer's note is exercised.
const char kHeader[] =
    "FSR0            EQU 0\n"
    "W               EQU 0\n"
    "A               EQU 0\n"
    "BANKED          EQU 1\n"
    ";----- Register Files -----------------------------------------------------\n"
    "PORTA            EQU  H'0F80'\n"
    "TMR0             EQU  H'0FD6'\n"
    "TMR0L            EQU  H'0FD6'\n"
    "TMR0H            EQU  H'0FD7'\n"
    "STATUS           EQU  H'0FD8'\n"
    "FSR1L            EQU  H'0FE1'\n"
    "FSR1H            EQU  H'0FE2'\n"
    "PREINC1          EQU  H'0FE4'\n"
    "POSTINC1         EQU  H'0FE6'\n"
    "INDF1            EQU  H'0FE7'\n"
    "WREG             EQU  H'0FE8'\n"
    "FSR0L            EQU  H'0FE9'\n"
    "FSR0H            EQU  H'0FEA'\n"
    "POSTINC0         EQU  H'0FEE'\n"
    "INDF0            EQU  H'0FEF'\n"
    "INTCON           EQU  H'0FF2'\n"
    "PRODL            EQU  H'0FF3'\n"
    "PRODH            EQU  H'0FF4'\n"
    "TABLAT           EQU  H'0FF5'\n"
    "TBLPTRL          EQU  H'0FF6'\n"
    "TBLPTRH          EQU  H'0FF7'\n"
    "TBLPTRU          EQU  H'0FF8'\n"
    "PCL              EQU  H'0FF9'\n"
    "PCLATH           EQU  H'0FFA'\n"
    "PCLATU           EQU  H'0FFB'\n"
    "BSR              EQU  H'0FE0'\n"
    ";----- STATUS Bits -----------------------------------------------------\n"
    "C                EQU  H'0000'\n"
    "DC               EQU  H'0001'\n"
    "Z                EQU  H'0002'\n"
    "OV               EQU  H'0003'\n"
    "N                EQU  H'0004'\n"
    ";----- INTCON Bits -----------------------------------------------------\n"
    "GIE              EQU  H'0007'\n"
    ";----- INTCON1 Bits -----------------------------------------------------\n"
    "GIE              EQU  H'0007'\n"
    "       __MAXRAM  H'0FFF'\n"
    "       __BADRAM  H'0200'-H'0F5F'\n"
    "       __BADRAM  H'0F81'\n"
    "_CONFIG1H        EQU  H'300001'\n"
    "_CONFIG4L        EQU  H'300006'\n"
    ";----- CONFIG1H Options --------------------------------------------------\n"
    "_FOSC_LP_1H          EQU  H'F8'\n"
    "_FOSC_HS_1H          EQU  H'FA'\n"
    "_FOSC_RC_1H          EQU  H'77'\n"
    "\n"
    "_IESO_OFF_1H         EQU  H'7F'\n"
    "_IESO_ON_1H          EQU  H'FF'\n"
    ";----- CONFIG4L Options --------------------------------------------------\n"
    "_DEBUG_ON_4L         EQU  H'7F'\n"
    "_DEBUG_OFF_4L        EQU  H'FF'\n";

// The script's #IFDEF branches for extended mode and the C runtime must be skipped: the test
// expects the ACCESSBANK accessram from the #ELSE branch, and no gpre, gpr8 or gpr9 RAM. The
// PROTECTED config and eedata pages must not become code pages, which leaves one page.
const char kLinker[] =
    "// a generic linker script\n"
    "CODEPAGE   NAME=page       START=0x0               END=0x3FFF\n"
    "CODEPAGE   NAME=config     START=0x300000          END=0x30000D       PROTECTED\n"
    "CODEPAGE   NAME=eedata     START=0xF00000          END=0xF0007F       PROTECTED\n"
    "#IFDEF _EXTENDEDMODE\n"
    "  DATABANK   NAME=gpre       START=0x0               END=0x5F\n"
    "#ELSE\n"
    "  ACCESSBANK NAME=accessram  START=0x0               END=0x5F\n"
    "#FI\n"
    "DATABANK   NAME=gpr0       START=0x60              END=0xFF\n"
    "DATABANK   NAME=gpr1       START=0x100             END=0x1FF\n"
    "ACCESSBANK NAME=accesssfr  START=0xF60             END=0xFFF          PROTECTED\n"
    "#IFDEF _CRUNTIME\n"
    "  #IFDEF _DEBUGSTACK\n"
    "    DATABANK   NAME=gpr9       START=0x900             END=0x9FF\n"
    "  #ELSE\n"
    "    DATABANK   NAME=gpr8       START=0x800             END=0x8FF\n"
    "  #FI\n"
    "#FI\n";

// at(0) takes the first processor ParseGpasmProperties returns for kGpasm, and throws if it
// returns none.
TGpasmProcessor Device() { return ParseGpasmProperties(kGpasm).at(0); }

// name -> value of every "NAME absolute 0x..." or "NAME = value" declaration.
std::map<std::string, int64_t> Declared(const std::string& definition) {
  std::map<std::string, int64_t> names;
  // Matches "NAME absolute 0x...;" and "NAME = value;" with upper-case hex digits only. The
  // capture groups are the name and the number.
  std::regex decl(R"((\w+) (?:absolute|=) (0x[0-9A-F]+|\d+);)");
  for (std::sregex_iterator it(definition.begin(), definition.end(), decl), end; it != end; ++it)
    names[(*it)[1]] = std::stoll((*it)[2], nullptr, 0);
  return names;
}

TEST(DeviceImporter18, MemoryMapHasBanksAccessSplitScratchRegistersAndByteRom) {
  TImportedDevice out;
  std::string error;
  // Streaming error shows the importer's reason when the build is refused.
  ASSERT_TRUE(BuildDevice18Files(Device(), kHeader, kLinker, out, error)) << error;
  EXPECT_EQ(out.Name, "P18X99");
  TMcuInfo map;
  // The map is read back from the text the importer wrote, so the checks cover the written format
  // as well as the layout.
  map.LoadFromText(out.MemoryMap);

  // Max. RAM 0xFFF with 256-byte banks gives 0x1000 / 0x100 = 16 banks, each 0xN00 to 0xNFF.
  ASSERT_EQ(map.Banks.size(), 16u);
  for (int b = 0; b < 16; ++b) {
    EXPECT_EQ(map.Banks[b].First, b * 256);
    EXPECT_EQ(map.Banks[b].Last, b * 256 + 255);
  }
  // The 0x60 split makes the access bank 0x000–0x05F plus 0xF00 + 0x60 = 0xF60 up to 0xFFF.
  EXPECT_TRUE(map.HasAccessSplit());
  EXPECT_EQ(map.AccessLow.First, 0x000);
  EXPECT_EQ(map.AccessLow.Last, 0x05F);
  EXPECT_EQ(map.AccessHighFirst(), 0xF60);
  EXPECT_EQ(map.AccessHigh.Last, 0xFFF);

  // The scratch registers end the access RAM: reached from any bank without BSR.
  EXPECT_EQ(map.StackRange.First, 0x050);
  EXPECT_EQ(map.StackRange.Last, 0x05F);
  // RAM: the access RAM below them, then the "gpr" banks; nothing of the extended mode's or
  // the C runtime's blocks; never across a bank.
  std::vector<std::pair<int32_t, int32_t>> ram;
  // Collects (First, Last) pairs so the whole list of RAM ranges compares in one expectation. The
  // last byte of gpr1 is expected as a range of its own.
  for (const TRamRange& r : map.RamRanges) ram.emplace_back(r.First, r.Last);
  EXPECT_EQ(ram, (std::vector<std::pair<int32_t, int32_t>>{
                     {0x000, 0x04F}, {0x060, 0x0FF}, {0x100, 0x1FE}, {0x1FF, 0x1FF}}));
  // 0x300 falls inside the __BADRAM range 0x200–0xF5F, and 0xF81 is the single __BADRAM byte. A
  // negative index would mean the address is not bad RAM.
  EXPECT_GE(map.BadRamIndex(0x300), 0);
  EXPECT_GE(map.BadRamIndex(0xF81), 0);

  EXPECT_EQ(map.InterruptVectors, (std::vector<int32_t>{0x08, 0x18}));
  ASSERT_EQ(map.Pages.size(), 1u);
  // The one code page is expected to begin at the first interrupt vector, 0x08, not at the linker
  // script's START=0x0.
  EXPECT_EQ(map.Pages[0].First, 0x08);
  // Program Size 16384 bytes gives a last address of 16384 − 1 = 0x3FFF.
  EXPECT_EQ(map.LastRomAddress(), 0x3FFF);  // bytes, not words
  // EEPROM Range 0xF00000–0xF0007F holds 0x80 = 128 bytes.
  EXPECT_EQ(map.EepromSize, 128);
  // The fixture's header names no USART, CCP, A/D or MSSP register: only the units that need
  // none, and the EEPROM's.
  EXPECT_EQ(map.Libraries, (std::vector<std::string>{"math", "math_double", "icall", "soft_uart", "eeprom", "button",
                                                      "soft_i2c", "soft_spi", "lcd", "lcd8", "manchester"}));
  // Setting the ICD flag changes what the map reports: the last ROM address drops to 0x3E00 and
  // IcdBadRam is filled.
  map.SetIcdBuild(true);
  EXPECT_TRUE(map.IsIcdBuild());
  EXPECT_EQ(map.LastRomAddress(), 0x3E00);
  // The debug executive's 16 bytes at the top of the highest bank's RAM.
  ASSERT_EQ(map.IcdBadRam.size(), 1u);
  // gpr1 is the highest bank with RAM. Its top 16 bytes run from 0x1FF − 15 = 0x1F0 to 0x1FF.
  EXPECT_EQ(map.IcdBadRam[0].First, 0x1F0);
  EXPECT_EQ(map.IcdBadRam[0].Last, 0x1FF);
}

TEST(DeviceImporter18, DefinitionDeclaresRegistersScratchRegistersBitsAndConfigurationBytes) {
  TImportedDevice out;
  std::string error;
  ASSERT_TRUE(BuildDevice18Files(Device(), kHeader, kLinker, out, error)) << error;
  // Every later lookup reads this map. A missing name read through d[...] yields 0, so the
  // expectations with nonzero values fail on absence too.
  std::map<std::string, int64_t> d = Declared(out.Definition);

  // Header addresses such as H'0F80' are expected back as plain hex, 0xF80.
  EXPECT_EQ(d["PORTA"], 0xF80);
  EXPECT_EQ(d["WREG"], 0xFE8);
  EXPECT_EQ(d["TBLPTRU"], 0xFF8);
  // TMR0 shares TMR0L's address and TMR0H sits on the next byte. TMR0 is expected as a 16-bit
  // unsigned int and TMR0L as an unsigned char.
  EXPECT_NE(out.Definition.find("register volatile unsigned int TMR0 absolute 0xFD6;"),
            std::string::npos);
  EXPECT_NE(out.Definition.find("register volatile unsigned char TMR0L absolute 0xFD6;"),
            std::string::npos);
  // STACK_0 to STACK_15 must land on 0x50 to 0x5F, the StackRange checked in the memory-map test.
  for (int n = 0; n < 16; ++n) EXPECT_EQ(d["STACK_" + std::to_string(n)], 0x50 + n);
  for (const auto& [name, value] : std::map<std::string, int64_t>{
           {"W", 0}, {"F", 1}, {"C", 0}, {"DC", 1}, {"Z", 2}, {"OV", 3}, {"GIE", 7},
           {"BANKED", 1}, {"FSR0", 0}, {"MaxRam", 0xFFF}})
    EXPECT_EQ(d.count(name) ? d[name] : -1, value) << name;
  // One-letter names would clash with C variables: "A" and "N" are left to their numbers.
  EXPECT_EQ(d.count("A") + d.count("N"), 0u);

  // A configuration byte lies above 16 bits; its options have ones outside their own field.
  EXPECT_NE(out.Definition.find("const unsigned long _CONFIG1H = 0x300001;"), std::string::npos);
  EXPECT_EQ(d["_CONFIG4L"], 0x300006);
  // Each option is the byte with every bit of its directive's field set, except the option's own
  // bits. FOSC's options OR to 0x07, so LP = 0xF8 | 0x00 = 0xF8 and HS = 0xF8 | 0x02 = 0xFA.
  // IESO's field is 0x80, so OFF = 0x7F.
  EXPECT_EQ(d["_FOSC_LP"], 0xF8);
  EXPECT_EQ(d["_FOSC_HS"], 0xFA);
  EXPECT_EQ(d["_IESO_OFF"], 0x7F);
  EXPECT_EQ(d["_DEBUG_ON"], 0x7F);
  EXPECT_EQ(d["_DEBUG_OFF"], 0xFF);
  // The header's own value wins where it differs, and says so.
  EXPECT_EQ(d["_FOSC_RC"], 0x77);
  // Exactly one note is expected, so the options that agree with the header produce none.
  ASSERT_EQ(out.Notes.size(), 1u);
  EXPECT_EQ(out.Notes[0], "option _FOSC_RC: header value 0x77 kept over 0xFF");
}

// The MSSP units name the first module's registers SSPCON1, SSPCON2, SSPSTAT, SSPBUF, SSPADD; a
// part that names them otherwise gets those names too, at the same addresses.
TEST(DeviceImporter18, DefinitionGivesTheMsspRegistersTheLibraryNames) {
  // In Expected, -1 means the name must not be declared. The third case also checks that a
  // header's own SSPCON at 0xFB0 is kept rather than moved to SSPCON1's address.
  struct Case {
    const char* Name;
    const char* Registers;
    std::map<std::string, int64_t> Expected;  // -1: not declared
  } cases[] = {
      {"an SSP naming SSPCON", "SSPCON EQU H'0FC6'\nSSPSTAT EQU H'0FC7'\nSSPBUF EQU H'0FC9'\n",
       {{"SSPCON1", 0xFC6}, {"SSPCON", 0xFC6}, {"SSPSTAT", 0xFC7}, {"SSPBUF", 0xFC9}, {"SSPCON2", -1}}},
      {"numbered names only",
       "SSP1CON2 EQU H'0FC5'\nSSP1CON1 EQU H'0FC6'\nSSP1STAT EQU H'0FC7'\nSSP1ADD EQU H'0FC8'\nSSP1BUF EQU H'0FC9'\n",
       {{"SSPCON1", 0xFC6}, {"SSPCON2", 0xFC5}, {"SSPSTAT", 0xFC7}, {"SSPADD", 0xFC8}, {"SSPBUF", 0xFC9},
        {"SSP1CON1", 0xFC6}}},
      {"both names: the header's own kept",
       "SSPCON1 EQU H'0FC6'\nSSP1CON1 EQU H'0FC6'\nSSPCON EQU H'0FB0'\n", {{"SSPCON1", 0xFC6}, {"SSPCON", 0xFB0}}},
      {"no module", "", {{"SSPCON1", -1}, {"SSPBUF", -1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string header = kHeader;
    // The case's registers are inserted right after the PORTA line, so they sit inside the
    // header's register section. The anchor must be present, or find returns npos and the insert
    // position is wrong.
    const std::string anchor = "PORTA            EQU  H'0F80'\n";
    header.insert(header.find(anchor) + anchor.size(), c.Registers);
    TImportedDevice out;
    std::string error;
    ASSERT_TRUE(BuildDevice18Files(Device(), header, kLinker, out, error)) << error;
    std::map<std::string, int64_t> d = Declared(out.Definition);
    // The same count-or-minus-one lookup as above, so an undeclared name and a wrong address both
    // fail with the name.
    for (const auto& [name, address] : c.Expected) EXPECT_EQ(d.count(name) ? d[name] : -1, address) << name;
    size_t declared = 0;
    // Counts every occurrence of " SSPCON1 absolute". The ++at steps past each match so the search
    // moves on. At most one declaration may exist, even when the header already names SSPCON1.
    for (size_t at = 0; (at = out.Definition.find(" SSPCON1 absolute", at)) != std::string::npos; ++at) ++declared;
    EXPECT_LE(declared, 1u);
  }
}

TEST(DeviceImporter18, FactsWithoutASoundLayoutAreRefusedWithTheReason) {
  // Removes the whole line containing the first occurrence of the given text, newline included. An
  // absent text leaves the script unchanged.
  auto without = [](const std::string& line) {
    std::string s = kLinker;
    size_t at = s.find(line);
    return at == std::string::npos ? s : s.erase(at, s.find('\n', at) + 1 - at);
  };
  // Replaces the first occurrence in a copy of the script, kLinker by default. The text must be
  // present: find's npos as a position makes std::string::replace throw out_of_range. Nested calls
  // apply two edits to one string.
  auto replaced = [](const std::string& from, const std::string& to,
                     std::string s = kLinker) { return s.replace(s.find(from), from.size(), to); };
  // Each case changes one fact and names a fragment the error must contain. "Halves of two splits"
  // ends accessram at 0x7F while the SFR half still starts at 0xF60. "Too small" leaves a
  // consistent split at 0x0C, only 12 bytes.
  const struct {
    const char* what;
    std::string gpasm;
    std::string linker;
    const char* error;
  } cases[] = {
      {"no access RAM", kGpasm, without("ACCESSBANK NAME=accessram"),
       "P18X99: the linker script gives no access bank (no ACCESSBANK block for its RAM)"},
      {"no access SFRs", kGpasm, without("ACCESSBANK NAME=accesssfr"),
       "no ACCESSBANK block for its special-function registers"},
      {"halves of two splits", kGpasm, replaced("END=0x5F\n#FI", "END=0x7F\n#FI"),
       "is not one bank split in two"},
      {"access RAM too small", kGpasm,
       replaced("accesssfr  START=0xF60", "accesssfr START=0xF0C",
                replaced("accessram  START=0x0               END=0x5F",
                         "accessram START=0x0 END=0x0B")),
       "no 16 bytes of access RAM"},
      {"no code", kGpasm, without("CODEPAGE   NAME=page"), "names no code page"},
      {"a 14-bit core device", std::regex_replace(kGpasm, std::regex("PIC16E"), "PIC14"), kLinker,
       "not a PIC18 device"},
      {"banks of 128 bytes", std::regex_replace(kGpasm, std::regex("256 bytes"), "128 bytes"),
       kLinker, "unexpected data memory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TImportedDevice out;
    std::string error;
    // The gpasm facts are parsed per case, because two cases change the core class or the bank
    // size rather than the script.
    EXPECT_FALSE(BuildDevice18Files(ParseGpasmProperties(c.gpasm).at(0), kHeader, c.linker, out,
                                    error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
    // A refused build must leave no memory map behind.
    EXPECT_TRUE(out.MemoryMap.empty());
  }
}

// The installed gputils' own files against the committed definitions and maps of the PIC18
// parts people use. Skipped where gputils is not installed.
class Pic18WithGputils : public ::testing::Test {
 protected:
  // The catalogue loads once for the whole suite. LoadCatalogue receives why_ directly, so
  // whatever it writes there becomes the skip message.
  static void SetUpTestSuite() {
    importer_ = new TDeviceImporter();
    if (!importer_->LoadCatalogue(why_)) {
      // On failure the importer is deleted and nulled, and SetUp then skips each test in the
      // suite.
      delete importer_;
      importer_ = nullptr;
    }
  }
  static void TearDownTestSuite() {
    delete importer_;
    importer_ = nullptr;
  }
  void SetUp() override {
    if (!importer_) GTEST_SKIP() << "gputils is not usable here: " << why_;
  }
  // Static, so one importer and one reason are shared by every test of the suite between
  // SetUpTestSuite and TearDownTestSuite.
  static TDeviceImporter* importer_;
  static std::string why_;
};
TDeviceImporter* Pic18WithGputils::importer_ = nullptr;
std::string Pic18WithGputils::why_;

// Walks three directory levels up from the test data directory to reach the source tree's
// data/Defs/.
const std::string kDefs =
    std::filesystem::path(DEDAVI_TEST_DATA).parent_path().parent_path().parent_path().string() +
    "/data/Defs/";

// ReadFileText's success flag is not looked at, so callers see only the returned text.
std::string Read(const std::string& path) {
  std::string text;
  ReadFileText(path, text);
  return text;
}

// Each case lists data-sheet facts: access RAM end, last GPR byte, ROM bytes, EEPROM bytes, first
// configuration byte and some register addresses.
TEST_F(Pic18WithGputils, PartsPeopleUseMatchTheDataSheets) {
  const struct {
    const char* name;
    int32_t accessRamLast;
    int32_t lastGpr;
    int32_t romBytes;
    int32_t eeprom;
    const char* firstConfig;
    int32_t firstConfigAddress;
    std::vector<std::pair<const char*, int32_t>> registers;
  } cases[] = {
      {"P18F452", 0x7F, 0x5FF, 0x8000, 256, "_CONFIG1H", 0x300001,
       {{"PORTA", 0xF80}, {"STATUS", 0xFD8}, {"WREG", 0xFE8}, {"BSR", 0xFE0}, {"TBLPTRU", 0xFF8},
        {"ADCON1", 0xFC1}}},
      {"P18F4550", 0x5F, 0x7FF, 0x8000, 256, "_CONFIG1L", 0x300000,
       {{"UCON", 0xF6D}, {"UEP0", 0xF70}, {"PORTE", 0xF84}, {"STATUS", 0xFD8}, {"SPBRGH", 0xFB0}}},
      {"P18F2550", 0x5F, 0x7FF, 0x8000, 256, "_CONFIG1L", 0x300000,
       {{"UCON", 0xF6D}, {"PORTC", 0xF82}, {"STATUS", 0xFD8}, {"ADCON0", 0xFC2}}},
      {"P18F8722", 0x5F, 0xF5F, 0x20000, 1024, "_CONFIG1H", 0x300001,
       {{"PORTJ", 0xF88}, {"BAUDCON1", 0xF7E}, {"STATUS", 0xFD8}, {"MEMCON", 0xF9C}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TImportedDevice fresh;
    std::string error;
    // The import is fresh from the installed gputils files, not from the committed definitions.
    ASSERT_TRUE(importer_->Import(c.name, fresh, error)) << error;
    TMcuInfo map;
    map.LoadFromText(fresh.MemoryMap);
    EXPECT_EQ(map.Banks.size(), 16u);
    EXPECT_TRUE(map.HasAccessSplit());
    EXPECT_EQ(map.AccessLow.Last, c.accessRamLast);
    // The SFR half of the access bank starts right after the RAM half's mirror. P18F452's 0x7F
    // gives 0xF80, and P18F4550's 0x5F gives 0xF60.
    EXPECT_EQ(map.AccessHighFirst(), 0xF00 + c.accessRamLast + 1);
    EXPECT_EQ(map.AccessHigh.Last, 0xFFF);
    // Both ends of the scratch registers must lie in the access bank, so generated code reaches
    // them from any bank.
    EXPECT_TRUE(map.InAccessBank(map.StackRange.First) && map.InAccessBank(map.StackRange.Last));
    EXPECT_EQ(map.RamRanges.front().First, 0);
    EXPECT_EQ(map.RamRanges.back().Last, c.lastGpr);
    // LastRomAddress is a byte address. P18F452's 0x7FFF + 1 = 0x8000 bytes.
    EXPECT_EQ(map.LastRomAddress() + 1, c.romBytes);
    EXPECT_EQ(map.EepromSize, c.eeprom);
    EXPECT_EQ(map.InterruptVectors, (std::vector<int32_t>{0x08, 0x18}));

    std::map<std::string, int64_t> d = Declared(fresh.Definition);
    for (const auto& [reg, address] : c.registers) EXPECT_EQ(d[reg], address) << reg;
    EXPECT_EQ(d[c.firstConfig], c.firstConfigAddress);
    EXPECT_EQ(d["_CONFIG7H"], 0x30000D);
    // Only bit 0 of _WDT_OFF is checked; the other bits of that option vary between these parts.
    EXPECT_EQ(d["_WDT_OFF"] & 0x01, 0);  // the watchdog's own bit, cleared
    EXPECT_EQ(d["_LVP_OFF"], 0xFB);

    // Every register of gputils' header, at its address.
    const TGpasmProcessor* p = importer_->Find(c.name);
    ASSERT_NE(p, nullptr);
    TDeviceHeader header = ParseDeviceHeader(Read("/usr/share/gputils/header/" + p->HeaderFile));
    // More than 60 registers are required so an empty or failed parse cannot pass the loop below
    // with nothing to check.
    ASSERT_GT(header.Registers.size(), 60u);
    // d[r.Name] yields 0 for a missing name, so a missing register fails unless its address is 0.
    for (const THeaderSymbol& r : header.Registers) EXPECT_EQ(d[r.Name], r.Value) << r.Name;

    // Byte-for-byte equality with the committed files means the committed .c and .tlk are what
    // this import writes today.
    EXPECT_TRUE(Read(kDefs + c.name + ".c") == fresh.Definition) << c.name << ".c differs";
    EXPECT_TRUE(Read(kDefs + c.name + ".tlk") == fresh.MemoryMap) << c.name << ".tlk differs";
  }
}

TEST_F(Pic18WithGputils, ListAndImportCoverBothFamilies) {
  std::vector<std::string> all = importer_->AllDevices();
  // Both PIC16/PIC12 and PIC18 names must be in the list.
  for (const char* name : {"P16F877A", "P12F675", "P18F452", "P18F4550", "P18F26K22"})
    EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << name;
  // Two power-supply controllers share the PIC18 class in gpasm; they are no PIC18.
  EXPECT_EQ(std::find(all.begin(), all.end(), "PPS810"), all.end());

  // The output directory is emptied and recreated, so files from an earlier run cannot satisfy the
  // comparison.
  std::string out = ::testing::TempDir() + "devices_import18/";
  std::filesystem::remove_all(out);
  std::filesystem::create_directories(out);
  std::string listed = out + "list.txt";
  // The CLI's device list is redirected to a file. A nonzero exit status fails the test before the
  // list is read.
  ASSERT_EQ(std::system((std::string(DEDAVI_CLI) + " devices list > " + listed).c_str()), 0);
  std::string list = Read(listed);
  EXPECT_NE(list.find("P16F877A\n"), std::string::npos);
  EXPECT_NE(list.find("P18F4550\n"), std::string::npos);

  // The name is given in lower case; the written map is expected under the upper-case name
  // P18F2550.tlk.
  std::string cmd = std::string(DEDAVI_CLI) + " devices import --out " + out +
                    " pic18f2550 > /dev/null";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  EXPECT_TRUE(Read(out + "P18F2550.tlk") == Read(kDefs + "P18F2550.tlk"));
}

}  // namespace
}  // namespace dedavi
