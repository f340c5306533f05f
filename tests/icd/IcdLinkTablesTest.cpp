// The link's tables: sorted after every insertion, duplicates, the no-address value and a full
// table ignored; the breakpoint block per family and its checksum.

#include <gtest/gtest.h>

#include <numeric>

#include "icd/IcdLinkTables.h"

namespace dedavi {
namespace {

template <size_t N>
std::vector<uint32_t> Addresses(const std::array<TIcdTableEntry, N>& table) {
  std::vector<uint32_t> a;
  for (const TIcdTableEntry& e : table) a.push_back(e.Address);
  return a;
}

TEST(IcdLinkTables, InsertionKeepsOrderAndIgnoresDuplicatesNoAddressAndOverflow) {
  TIcdLinkTables t(kIcdFamilyPic16F);
  for (uint32_t a : {0x300u, 0x010u, 0x200u, 0x010u, 0x1FFFu, 0x005u}) t.AddBreakpoint(a);
  std::vector<uint32_t> expected = {0x005, 0x010, 0x200, 0x300};
  expected.resize(16, 0x1FFF);
  EXPECT_EQ(Addresses(t.Breakpoints()), expected);
  EXPECT_EQ(t.EnabledBreakpoints(), 4);

  // Eight call returns fill the table; the ninth is dropped even though it sorts first.
  for (uint32_t a = 0; a < 8; ++a) t.AddCallReturn(0x100 + a);
  t.AddCallReturn(0x001);
  EXPECT_EQ(t.UsedCallReturns(), 8);
  EXPECT_EQ(t.CallReturns()[0].Address, 0x100u);
  EXPECT_EQ(t.CallReturns()[7].Address, 0x107u);

  t.AddStepRange(0x40);
  t.AddStepRange(0x3E);
  t.AddStepRange(0x50);  // full
  EXPECT_EQ(Addresses(t.StepRange()), (std::vector<uint32_t>{0x3E, 0x40}));

  t.ClearBreakpoints();
  EXPECT_EQ(t.EnabledBreakpoints(), 0);
  EXPECT_EQ(t.UsedCallReturns(), 8);
  t.SetFamily(kIcdFamilyPic18F);
  EXPECT_EQ(t.UsedCallReturns(), 0);
  EXPECT_EQ(t.Breakpoints()[0].Address, 0x1FFFFEu);
}

// An address above the no-address value still sorts before the empty slots.
TEST(IcdLinkTables, EmptySlotsSortLastWhateverTheAddresses) {
  TIcdLinkTables t(kIcdFamilyPic16F);
  t.AddBreakpoint(0x2000);
  t.AddBreakpoint(0x0010);
  EXPECT_EQ(t.Breakpoints()[0].Address, 0x10u);
  EXPECT_EQ(t.Breakpoints()[1].Address, 0x2000u);
  EXPECT_EQ(t.Breakpoints()[2].Address, 0x1FFFu);
}

TEST(IcdLinkTables, BlockLayoutPerFamily) {
  struct Case {
    int family;
    uint32_t breakpoint;
    std::vector<uint8_t> firstSlot, emptySlot;
    size_t width;
  } cases[] = {
      {kIcdFamilyPic16F, 0x0123, {0x23, 0x01}, {0xFF, 0x1F}, 2},
      // Word addresses for PIC18F; the empty slot keeps the no-address value itself.
      {kIcdFamilyPic18F, 0x2468A, {0x45, 0x23, 0x01}, {0xFE, 0xFF, 0x1F}, 3},
      {kIcdFamilyPic18FJ, 0x2468A, {0x8A, 0x46, 0x02}, {0xFE, 0xFF, 0x1F}, 3},
      // The top byte is masked to 5 bits.
      {kIcdFamilyPic18FJ, 0xE00000, {0x00, 0x00, 0x00}, {0xFE, 0xFF, 0x1F}, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    TIcdLinkTables t(c.family);
    t.AddBreakpoint(c.breakpoint);
    t.AddCallReturn(c.breakpoint);
    t.AddStepRange(c.breakpoint);
    const auto block = t.Block();
    auto slot = [&](size_t i) {
      return std::vector<uint8_t>(block.begin() + i * c.width, block.begin() + (i + 1) * c.width);
    };
    EXPECT_EQ(slot(0), c.firstSlot);
    EXPECT_EQ(slot(1), c.emptySlot);
    EXPECT_EQ(slot(16), c.firstSlot);  // call returns follow the 16 breakpoints
    EXPECT_EQ(slot(24), c.firstSlot);  // the step range follows the 8 call returns
    EXPECT_EQ(slot(25), c.emptySlot);
    EXPECT_TRUE(std::all_of(block.begin() + 26 * c.width, block.end(), [](uint8_t b) { return b == 0; }));
    EXPECT_EQ(TIcdLinkTables::Checksum(block),
              uint16_t(std::accumulate(block.begin(), block.end(), 0u)));
  }
}

TEST(IcdLinkTables, ChecksumWrapsAtSixteenBits) {
  std::vector<uint8_t> bytes(300, 0xFF);  // 76500 = 0x12AD4
  EXPECT_EQ(TIcdLinkTables::Checksum(bytes), 0x2AD4);
}

}  // namespace
}  // namespace dedavi
