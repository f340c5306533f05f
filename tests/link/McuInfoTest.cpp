#include "link/McuInfo.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "link/TlkReader.h"

namespace dedavi {
namespace {

// A small PIC16-like map: two banks of GPR, a bad byte inside bank 0, common RAM as the stack.
const char kTwoBanks[] =
    "#pragma setramspace(0x20, 0x6F)\n"
    "#pragma setramspace(0xA0, 0xEF)\n"
    "#pragma setbadramscope(0x30, 0x30)\n"
    "#pragma setbank(BANK0, 0x00, 0x7F)\n"
    "#pragma setbank(BANK1, 0x80, 0xFF)\n"
    "#pragma setstackrange(0x70, 0x7F)\n"
    "#pragma mapmemory(0x70, 0x7F, BANK1)\n"
    "#pragma setinterrupt(X0, 4)\n"
    "#pragma setpage(PAGE0, 4, 0x7FF)\n"
    "#pragma setpage(PAGE1, 0x800, 0xFFF)\n";

// Ignores whatever LoadFromText reports and returns the map as read.
TMcuInfo Load(const std::string& text) {
  TMcuInfo map;
  map.LoadFromText(text);
  return map;
}

// Each directive lands in its own field. IcdSupported stays false here even though icdstart gives
// a number; the empty icdstart() test shows the case that sets it.
TEST(McuInfoReader, ReadsEveryDirective) {
  TMcuInfo map = Load(std::string(kTwoBanks) +
                      "#pragma setaccessbanklow(0, 0x5F)\n"
                      "#pragma setaccessbankhigh(0xF60, 0xFFF)\n"
                      "#pragma setprocstack(8)\n"
                      "#pragma setlib(math, math_double, usart)\n"
                      "#pragma icdhwbreakpoint(3)\n"
                      "#pragma icdbadramscope(0x1EB, 0x1EF)\n"
                      "#pragma seteepromsize(256)\n"
                      "#pragma setgprramend(0x5FF)\n"
                      "#pragma icdstart(0x1F00)\n");
  ASSERT_EQ(map.RamRanges.size(), 2u);
  EXPECT_EQ(map.RamRanges[1].First, 0xA0);
  EXPECT_EQ(map.RamRanges[1].Last, 0xEF);
  ASSERT_EQ(map.Banks.size(), 2u);
  EXPECT_EQ(map.Banks[1].First, 0x80);
  EXPECT_EQ(map.AccessLow.Last, 0x5F);
  EXPECT_EQ(map.AccessHighFirst(), 0xF60);
  EXPECT_EQ(map.StackRange.First, 0x70);
  EXPECT_EQ(map.StackRange.Last, 0x7F);
  ASSERT_EQ(map.MappedMemory.size(), 1u);
  EXPECT_EQ(map.MappedMemory[0].Bank, 1);
  EXPECT_EQ(map.InterruptVectors, std::vector<int32_t>{4});
  EXPECT_EQ(map.ProcStack, 8);
  ASSERT_EQ(map.Pages.size(), 2u);
  EXPECT_EQ(map.Pages[0].First, 4);
  // 0xFFF is the end of PAGE1, the last page.
  EXPECT_EQ(map.LastRomAddress(), 0xFFF);
  EXPECT_EQ(map.Libraries, (std::vector<std::string>{"math", "math_double", "usart"}));
  EXPECT_EQ(map.HwBreakpoints, 3);
  ASSERT_EQ(map.IcdBadRam.size(), 1u);
  EXPECT_EQ(map.IcdBadRam[0].First, 0x1EB);
  EXPECT_EQ(map.EepromSize, 256);
  EXPECT_EQ(map.GprRamEnd, 0x5FF);
  EXPECT_EQ(map.IcdStart, 0x1F00);
  EXPECT_FALSE(map.IcdSupported);
}

// Each case gives the number of RAM ranges its text must yield.
TEST(McuInfoReader, LineAndWordRules) {
  struct Case {
    const char* text;
    size_t ramRanges;
  } cases[] = {
      {"#pragma SETRAMSPACE(0x20, 0x6F)", 1},             // directive words ignore case
      {"  \t#pragma setramspace(0x20, 0x6F)  ", 1},       // blanks around the line
      {"int x; #pragma setramspace(0x20, 0x6F)", 0},      // not at the start of the line
      {"// #pragma setramspace(0x20, 0x6F)", 0},          // a comment line
      {"#pragma nonsense setramspace 0x20 , 0x6F", 1},    // unknown words skipped, no parens
      {"#pragma setramspace(0x20, 0x6F) // setramspace(0xA0, 0xEF)", 1},  // C comments
      {"#pragma /* setramspace(0xA0, 0xEF) */ setramspace(0x20, 0x6F)", 1},
      {"#pragma setramspace(0x20, 0x6F)\r\n#pragma setramspace(0xA0,0xEF)\r\n", 2},
  };
  for (const Case& c : cases) {
    TMcuInfo map = Load(c.text);
    EXPECT_EQ(map.RamRanges.size(), c.ramRanges) << c.text;
  }
}

TEST(McuInfoReader, LongRangesSplitIntoChunksOf255) {
  TMcuInfo map = Load(
      "#pragma setramspace(0x20, 0x17F)\n"
      "#pragma setbadramscope(0x100, 0x2FF)\n"
      "#pragma setramspace(0x200, 0x2FE)\n");
  ASSERT_EQ(map.RamRanges.size(), 3u);
  EXPECT_EQ(map.RamRanges[0].First, 0x20);
  EXPECT_EQ(map.RamRanges[0].Last, 0x11E);
  EXPECT_EQ(map.RamRanges[1].First, 0x11F);
  EXPECT_EQ(map.RamRanges[1].Last, 0x17F);
  EXPECT_EQ(map.RamRanges[2].Count(), 255);  // exactly 255 stays whole
  ASSERT_EQ(map.BadRam.size(), 3u);          // 512 addresses: 255 + 255 + 2
  EXPECT_EQ(map.BadRam[2].First, 0x2FE);
  EXPECT_EQ(map.BadRam[2].Last, 0x2FF);
}

// An unreadable number still yields a range, starting at 0. Settings whose number is not closed by
// ")" keep their defaults, and icdstart(later) leaves IcdStart at -1.
TEST(McuInfoReader, MalformedNumbersAndClosingParentheses) {
  TMcuInfo map = Load(
      "#pragma setramspace(zz, 0x30)\n"
      "#pragma seteepromsize(128\n"
      "#pragma icdhwbreakpoint(2, 3)\n"
      "#pragma setgprramend(0x7FF)\n"
      "#pragma icdstart(later)\n");
  ASSERT_EQ(map.RamRanges.size(), 1u);
  EXPECT_EQ(map.RamRanges[0].First, 0);
  EXPECT_EQ(map.EepromSize, 0);     // no ")" after the number
  EXPECT_EQ(map.HwBreakpoints, 1);  // likewise
  EXPECT_EQ(map.GprRamEnd, 0x7FF);
  EXPECT_EQ(map.IcdStart, -1);
}

// The bad range 0..0x7FFFFFFF is dropped, leaving only kTwoBanks' 0x30. Sizes near the int32 limit
// return result codes rather than wrapping.
TEST(McuInfoReader, AbsurdRangesAndSizesNeitherHangNorOverflow) {
  TMcuInfo map = Load(std::string(kTwoBanks) + "#pragma setbadramscope(0, 0x7FFFFFFF)\n");
  EXPECT_EQ(map.BadRam.size(), 1u);  // skipped as malformed, not split into millions of chunks
  int32_t a = 0x7FFFFFF0;
  EXPECT_EQ(map.Allocate(a, 0x7FFFFFFF, amAnywhere), arBeyondRam);
  a = -1;
  EXPECT_EQ(map.Allocate(a, 0x7FFFFFFF, amOneBank), arNoRoom);
}

// A failed load clears what an earlier load and SetIcdBuild set. The ICD build, IcdStart and
// HwBreakpoints go back to their defaults, and GprEnd falls back to 3840.
TEST(McuInfoReader, MissingFileLeavesAnEmptyMap) {
  TMcuInfo map = Load(kTwoBanks);
  map.SetIcdBuild(true);
  EXPECT_FALSE(map.LoadFromFile("/nonexistent/folder/P16F877A.tlk"));
  EXPECT_TRUE(map.RamRanges.empty());
  EXPECT_TRUE(map.Pages.empty());
  EXPECT_TRUE(map.Banks.empty());
  EXPECT_FALSE(map.IsIcdBuild());
  EXPECT_EQ(map.IcdStart, -1);
  EXPECT_EQ(map.HwBreakpoints, 1);
  EXPECT_EQ(map.AllocStackByte(), -1);  // an empty map hands out no scratch register
  EXPECT_EQ(map.LastRomAddress(), -1);
  EXPECT_EQ(map.GprEnd(), 3840);
}

// Writes a lower-case file into the test temp folder, using the shell's mkdir -p, then loads it by
// its upper-case name.
TEST(McuInfoReader, LoadsFromFileWhateverTheCaseOfItsName) {
  std::string dir = ::testing::TempDir() + "mcuinfo_case/";
  std::string cmd = "mkdir -p " + dir;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  FILE* f = std::fopen((dir + "p16f84a.tlk").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(kTwoBanks, f);
  std::fclose(f);
  TMcuInfo map;
  EXPECT_TRUE(map.LoadFromFile(dir + "P16F84A.tlk"));
  EXPECT_EQ(map.RamRanges.size(), 2u);
}

// Giving PAGE0 and PAGE3 creates four pages. An ICD build ends the last page at icdstart. The
// second SetIcdBuild(true) must not save the already-cut page, or switching off would restore 7936
// instead of 8191.
TEST(McuInfoIcd, IcdStartCutsTheLastPageOnlyInIcdBuilds) {
  TMcuInfo map = Load(
      "#pragma setpage(PAGE0, 4, 2047)\n"
      "#pragma setpage(PAGE3, 6144, 8191)\n"
      "#pragma icdstart(7936)\n");
  ASSERT_EQ(map.Pages.size(), 4u);  // pages 1 and 2 exist, empty
  map.SetIcdBuild(true);
  EXPECT_TRUE(map.IsIcdBuild());
  EXPECT_EQ(map.LastRomAddress(), 7936);
  map.SetIcdBuild(true);  // switching on twice keeps the saved page
  map.SetIcdBuild(false);
  EXPECT_FALSE(map.IsIcdBuild());
  EXPECT_EQ(map.LastRomAddress(), 8191);
  EXPECT_EQ(map.Pages.back().First, 6144);
}

// An empty icdstart() only marks the device as supported. Without any icdstart, SetIcdBuild(true)
// has no effect.
TEST(McuInfoIcd, EmptyIcdStartAllowsIcdBuildsWithoutCuttingRom) {
  TMcuInfo supported = Load("#pragma setpage(PAGE0, 4, 0x1FFF)\n#pragma icdstart()\n");
  EXPECT_TRUE(supported.IcdSupported);
  supported.SetIcdBuild(false);
  EXPECT_FALSE(supported.IsIcdBuild());
  supported.SetIcdBuild(true);
  EXPECT_TRUE(supported.IsIcdBuild());
  EXPECT_EQ(supported.LastRomAddress(), 0x1FFF);

  TMcuInfo unsupported = Load("#pragma setpage(PAGE0, 4, 0x3FF)\n");
  unsupported.SetIcdBuild(true);
  EXPECT_FALSE(unsupported.IsIcdBuild());
}

// Address 2 lies below page 0 and 0x1000 lies past ROM, so both give -1 until LargeRom is set. The
// mapmemory line maps 0x70..0x7F into BANK1, which IsMapped reports for bank 1 but not bank 0.
TEST(McuInfoLookups, PagesBanksMirrorsAndStack) {
  TMcuInfo map = Load(kTwoBanks);
  EXPECT_EQ(map.PageOf(4), 0);
  EXPECT_EQ(map.PageOf(0x800), 1);
  EXPECT_EQ(map.PageOf(2), -1);
  EXPECT_EQ(map.PageOf(0x1000), -1);
  map.LargeRom = true;
  EXPECT_EQ(map.PageOf(0x1000), 1);  // beyond ROM counts as the last page once ROM is large
  EXPECT_EQ(map.PageOf(2), -1);
  EXPECT_EQ(map.BankOf(0x7F), 0);
  EXPECT_EQ(map.BankOf(0x80), 1);
  EXPECT_EQ(map.BankOf(0x100), -1);
  EXPECT_EQ(map.HighestBank(), 1);
  EXPECT_TRUE(map.IsMapped(1, 0x75));
  EXPECT_FALSE(map.IsMapped(0, 0x75));
  EXPECT_FALSE(map.IsMapped(1, 0x6F));
  EXPECT_TRUE(map.InStackRange(0x7F));
  EXPECT_FALSE(map.InStackRange(0x6F));
  EXPECT_EQ(map.BadRamIndex(0x30), 0);
  EXPECT_EQ(map.BadRamIndex(0x31), -1);
}

// kTwoBanks has 0x20..0x6F and 0xA0..0xEF, 80 bytes each. The bad byte 0x30 lies inside them,
// while 0x100..0x10F lies in no range. The 16 stack bytes 0x70..0x7F are added.
TEST(McuInfoLookups, RamSizeCountsRangesLessBadRamPlusStack) {
  TMcuInfo map = Load(std::string(kTwoBanks) + "#pragma setbadramscope(0x100, 0x10F)\n");
  // 80 + 80 GPR, one bad byte inside RAM (the other bad range lies outside), 16 stack bytes.
  EXPECT_EQ(map.RamSize(), 80 + 80 - 1 + 16);
  TMcuInfo p18 = Load(
      "#pragma setramspace(0, 0x5FF)\n"
      "#pragma setstackrange(0x600, 0x60F)\n"
      "#pragma setgprramend(0x5FF)\n");
  EXPECT_EQ(p18.RamSize(), 0x600 + 16 - (4095 - 0x5FF));
}

// Scratch registers are handed out from the start of the stack range; once it is used up, -1 is
// returned.
TEST(McuInfoAllocation, StackBytesComeInOrderUntilTheRangeIsFull) {
  TMcuInfo map = Load("#pragma setstackrange(0x70, 0x71)\n");
  EXPECT_EQ(map.AllocStackByte(), 0x70);
  EXPECT_EQ(map.AllocStackByte(), 0x71);
  EXPECT_EQ(map.AllocStackByte(), -1);
}

// A floating block (address -1) gets the first fit, and 0x20 is the first RAM byte. A fixed block
// that fails leaves its address unchanged. Of 81 floating bytes there is no run: bank 0 gives 16
// and 63 around the bad byte, and bank 1 gives 80.
TEST(McuInfoAllocation, ResultCodes) {
  struct Case {
    int32_t address, size, mode;
    int32_t result, placed;
  } cases[] = {
      {-1, 4, amOneBank, arOk, 0x20},
      {-1, 0, amAnywhere, arZeroSize, -1},
      {0x2E, 4, amAnywhere, arBadRam, 0x2E},      // 0x30 is bad, in the middle of the block
      {0xEE, 4, amAnywhere, arBeyondRam, 0xEE},   // ends past 0xEF
      {0x05, 1, amAnywhere, arOk, 0x05},          // a register outside RAM, below its end
      {-1, 81, amAnywhere, arNoRoom, -1},         // no run of 81 free bytes
  };
  for (const Case& c : cases) {
    TMcuInfo map = Load(kTwoBanks);
    int32_t address = c.address;
    EXPECT_EQ(map.Allocate(address, c.size, c.mode), c.result) << c.address << "/" << c.size;
    if (c.placed >= 0) {
      EXPECT_EQ(address, c.placed);
    }
  }
}

// The first floating block takes 0x20..0x2F. Bad 0x30 pushes the next 2 bytes to 0x31..0x32, so
// after the shared fixed byte the first free byte is 0x33.
TEST(McuInfoAllocation, BlocksAvoidBadRamAndUsedBytes) {
  TMcuInfo map = Load(kTwoBanks);
  int32_t a = -1;
  ASSERT_EQ(map.Allocate(a, 0x10, amAnywhere), arOk);  // 0x20..0x2F: fits below the bad byte
  EXPECT_EQ(a, 0x20);
  a = -1;
  ASSERT_EQ(map.Allocate(a, 2, amAnywhere), arOk);  // 0x30 is bad: continues after it
  EXPECT_EQ(a, 0x31);
  int32_t fixed = 0x31;
  EXPECT_EQ(map.Allocate(fixed, 1, amAnywhere), arOk);  // fixed addresses may share
  EXPECT_EQ(map.FindFreeBlock(1, amAnywhere), 0x33);
}

// After fixing 0x7E, a two-byte block placed anywhere may span 0x7F and 0x80. A one-bank block
// must start at 0x80.
TEST(McuInfoAllocation, OneBankBlocksNeverStraddleBanks) {
  // Bank 0 ends at 0x7F, with RAM right up to it and bank 1 RAM right after it.
  TMcuInfo map = Load(
      "#pragma setramspace(0x7E, 0x7F)\n#pragma setramspace(0x80, 0x83)\n"
      "#pragma setbank(BANK0, 0, 0x7F)\n#pragma setbank(BANK1, 0x80, 0xFF)\n");
  int32_t a = 0x7E;
  ASSERT_EQ(map.Allocate(a, 1, amAnywhere), arOk);  // only 0x7F stays free in bank 0
  EXPECT_EQ(map.FindFreeBlock(2, amAnywhere), 0x7F);
  EXPECT_EQ(map.FindFreeBlock(2, amOneBank), 0x80);  // the first address of a bank
  a = -1;
  ASSERT_EQ(map.Allocate(a, 2, amOneBank), arOk);
  EXPECT_EQ(map.BankOf(a), map.BankOf(a + 1));
}

TEST(McuInfoAllocation, AccessBankModeKeepsBlocksFromLeavingIt) {
  TMcuInfo map = Load(
      "#pragma setramspace(0x5E, 0x6F)\n#pragma setbank(BANK0, 0, 0xFF)\n"
      "#pragma setaccessbanklow(0, 0x5F)\n#pragma setaccessbankhigh(0xF60, 0xFFF)\n");
  EXPECT_EQ(map.FindFreeBlock(3, amOneBank), 0x5E);
  // 0x5E..0x60 leaves the access bank at 0x60, which then starts the block.
  EXPECT_EQ(map.FindFreeBlock(3, amOneAccessBank), 0x60);
}

// The false cases are a lone half, a high half starting at 0x40 inside the low half, a low half
// not starting at 0, and unreadable numbers.
TEST(McuInfoAccessBank, SplitOnlyWhenBothHalvesAreGivenAndApart) {
  const struct {
    const char* text;
    bool split;
  } cases[] = {
      {"#pragma setaccessbanklow(0, 0x7F)\n#pragma setaccessbankhigh(0xF80, 0xFFF)\n", true},
      {"#pragma SETACCESSBANKLOW(0, 0x5F)\n#pragma setaccessbankhigh(0xF60, 0xFFF)\n", true},
      {"#pragma setramspace(0, 0x7F)\n", false},  // a PIC16-style map
      {"#pragma setaccessbanklow(0, 0x7F)\n", false},
      {"#pragma setaccessbankhigh(0xF80, 0xFFF)\n", false},
      {"#pragma setaccessbanklow(0, 0x7F)\n#pragma setaccessbankhigh(0x40, 0xFFF)\n", false},
      {"#pragma setaccessbanklow(0x10, 0x7F)\n#pragma setaccessbankhigh(0xF80, 0xFFF)\n", false},
      {"#pragma setaccessbanklow(0, x)\n#pragma setaccessbankhigh(y, z)\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Load(c.text).HasAccessSplit(), c.split);
  }
}

// icdstart() is needed so that SetIcdBuild(true) takes effect. Only then does 0x20..0x2F count as
// bad, so floating blocks start past it and past 0x30, and a fixed byte at 0x28 is refused.
TEST(McuInfoAllocation, IcdBadRamCountsOnlyInIcdBuilds) {
  std::string text = std::string(kTwoBanks) + "#pragma icdbadramscope(0x20, 0x2F)\n"
                     "#pragma icdstart()\n";
  TMcuInfo release = Load(text);
  release.SetIcdBuild(false);
  EXPECT_EQ(release.IcdBadRamIndex(0x20), -1);
  EXPECT_EQ(release.FindFreeBlock(1, amAnywhere), 0x20);
  TMcuInfo icd = Load(text);
  icd.SetIcdBuild(true);
  EXPECT_EQ(icd.IcdBadRamIndex(0x20), 0);
  EXPECT_EQ(icd.FindFreeBlock(1, amAnywhere), 0x31);  // past the ICD range and the bad byte
  int32_t a = 0x28;
  EXPECT_EQ(icd.Allocate(a, 1, amAnywhere), arBadRam);
}

// The 16 floating bytes fill 0x00..0x0F, the GPR end. Another floating byte finds no room,
// although 0x10..0x1F is RAM.
TEST(McuInfoAllocation, GprRamEndLimitsFloatingBlocks) {
  TMcuInfo map = Load("#pragma setramspace(0, 0x1F)\n#pragma setgprramend(0x0F)\n");
  int32_t a = -1;
  ASSERT_EQ(map.Allocate(a, 16, amAnywhere), arOk);
  a = -1;
  EXPECT_EQ(map.Allocate(a, 1, amAnywhere), arNoRoom);
  int32_t fixed = 0x18;
  EXPECT_EQ(map.Allocate(fixed, 1, amAnywhere), arOk);  // fixed blocks are not limited
}

// The snapshot is taken after 0x20..0x23 is used. The 8 bytes at 0x24 are freed by the restore, so
// allocating them again gives 0x24 once more.
TEST(McuInfoAllocation, SnapshotRestoresTheFreeMaps) {
  TMcuInfo map = Load(kTwoBanks);
  int32_t a = -1;
  map.Allocate(a, 4, amOneBank);
  map.SaveFreeMap();
  int32_t b = -1;
  map.Allocate(b, 8, amOneBank);
  EXPECT_EQ(b, 0x24);
  map.RestoreFreeMap();
  b = -1;
  map.Allocate(b, 8, amOneBank);
  EXPECT_EQ(b, 0x24);  // the frame overlays the one allocated before the restore
}

}  // namespace
}  // namespace dedavi
