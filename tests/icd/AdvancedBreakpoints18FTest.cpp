// The PIC18F advanced-breakpoint record: the hardware slots it fills, and how its page shows
// and stores a group.

#include <gtest/gtest.h>

#include "icd/AdvancedBreakpoints18F.h"

namespace dedavi {
namespace {

// Builds an enabled file-register breakpoint with the pass count given as count minus one, so 0
// breaks on the first access; the equal test and its value stay off unless asked for.
TAdvancedBreakpoint18F FileBreak(uint32_t address, bool write, uint8_t passMinusOne,
                                 bool equal = false, uint8_t value = 0) {
  TAdvancedBreakpoint18F b;
  b.Enabled = true;
  b.FileRegister = true;
  b.FileAddress = address;
  b.WriteAccess = write;
  b.PassCountMinusOne = passMinusOne;
  b.Equal = equal;
  b.EqualValue = value;
  return b;
}

// Builds an enabled program-memory breakpoint at a byte address, with the pass count again given
// as count minus one.
TAdvancedBreakpoint18F ProgramBreak(uint32_t address, uint8_t passMinusOne) {
  TAdvancedBreakpoint18F b;
  b.Enabled = true;
  b.ProgramAddress = address;
  b.PassCountMinusOne = passMinusOne;
  return b;
}

// Each record goes in first as breakpoint 1, then alone as breakpoint 2. In the expected bytes the
// two slots differ only by 0x10 in the fourth byte (0xC2 against 0xD2), and the first byte is the
// pass count minus one. A program address is held as a word address, low byte first: 0x1234 >> 1 =
// 0x091A gives 0x1A, 0x09.
TEST(AdvancedBreakpoints18F, SlotsFromTheRecord) {
  struct Case {
    const char* name;
    TAdvancedBreakpoint18F breakpoint;
    THardwareSlot18F slotA, slotB;  // as breakpoint 1 and as breakpoint 2
  } cases[] = {
      {"file write 0x2A5, pass count 1", FileBreak(0x2A5, true, 0), {0x00, 0x00, 0xA5, 0xC2},
       {0x00, 0x00, 0xA5, 0xD2}},
      {"file read 0xF80 equal 0x3C, pass count 5", FileBreak(0xF80, false, 4, true, 0x3C),
       {0x04, 0x3C, 0x80, 0xAF}, {0x04, 0x3C, 0x80, 0xBF}},
      {"file read without equal", FileBreak(0x010, false, 0, false, 0x3C), {0x00, 0x3C, 0x10, 0x80},
       {0x00, 0x3C, 0x10, 0x90}},
      {"program 0x1234, pass count 3", ProgramBreak(0x1234, 2), {0x02, 0x1A, 0x09, 0x00},
       {0x02, 0x1A, 0x09, 0x10}},
      {"program 0x1FFFE (word bits 1..16)", ProgramBreak(0x1FFFE, 0), {0x00, 0xFF, 0xFF, 0x00},
       {0x00, 0xFF, 0xFF, 0x10}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TAdvancedBreakpoints18F r;
    r.Breakpoints[0] = c.breakpoint;
    EXPECT_EQ(r.Slots()[0], c.slotA);
    EXPECT_EQ(r.Slots()[1], kHardwareSlotReset);
    // Clears the array back to default records, so slot 0 is checked empty once the case has moved
    // to breakpoint 2.
    r.Breakpoints = {};
    r.Breakpoints[1] = c.breakpoint;
    EXPECT_EQ(r.Slots()[1], c.slotB);
    EXPECT_EQ(r.Slots()[0], kHardwareSlotReset);
    EXPECT_EQ(r.Slots()[2], kHardwareSlotReset);
  }
}

// The stack event bit 0x10 joins slot A's fourth byte only while breakpoint 1 is enabled. Reset
// then empties the names and puts the addresses back at their highest values, 0x1FFFFE and 0xFFF.
TEST(AdvancedBreakpoints18F, StackEventAddsToSlotAOnlyWithBreakpointOne) {
  TAdvancedBreakpoints18F r;
  r.StackEvent = true;
  r.Breakpoints[1] = ProgramBreak(0x100, 0);
  EXPECT_EQ(r.Slots()[0], kHardwareSlotReset);
  r.Breakpoints[0] = ProgramBreak(0x100, 0);
  EXPECT_EQ(r.Slots()[0][3], 0x10);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"advanced breakpoint 1", "advanced breakpoint 2"}));
  r.Reset();
  EXPECT_TRUE(r.Names().empty());
  EXPECT_EQ(r.Breakpoints[2].ProgramAddress, 0x1FFFFEu);
  EXPECT_EQ(r.Breakpoints[2].FileAddress, 0xFFFu);
}

TEST(AdvancedBreakpoints18F, PageShowsAndStores) {
  // Shown: hexadecimal of the field widths, pass count + 1.
  const TAdvancedBreakpointFields18F shown = ShowAdvancedBreakpoint(FileBreak(0x2A5, false, 0, true, 0x0B));
  EXPECT_TRUE(shown.FileBreak);
  EXPECT_FALSE(shown.ProgramBreak);
  EXPECT_EQ(shown.FileAddress, "2A5");
  EXPECT_EQ(shown.EqualValue, "0B");
  EXPECT_EQ(shown.PassCount, "1");
  // A program address shows four digits, so 0xBEE becomes 0BEE; a file address takes three digits
  // and an equal value two.
  EXPECT_EQ(ShowAdvancedBreakpoint(ProgramBreak(0xBEE, 0)).ProgramAddress, "0BEE");
  // Storing the shown fields gives the record back, and pass count "1" becomes PassCountMinusOne
  // 0.
  const TAdvancedBreakpoint18F back = StoreAdvancedBreakpoint(shown);
  EXPECT_TRUE(back.Enabled && back.FileRegister && back.Equal);
  EXPECT_EQ(back.FileAddress, 0x2A5u);
  EXPECT_EQ(back.PassCountMinusOne, 0);

  // Fields run as program check, program address, file check, file address, write access, equal
  // check, equal value, pass count. Text that is not a number falls back to 0x1FFFFE for a program
  // address and 0 for file fields. The pass count clamps, so "3" stores 2, "999" stores 255, and
  // "0" or "many" store 0.
  struct Case {
    const char* name;
    TAdvancedBreakpointFields18F fields;
    bool enabled, equal;
    uint32_t program, file;
    uint8_t value, passMinusOne;
  } cases[] = {
      {"program break", {true, "1a2B", false, "", false, false, "", "3"}, true, false, 0x1A2B, 0, 0, 2},
      {"program address not a number", {true, "xyz", false, "", false, false, "", "1"}, true, false,
       0x1FFFFE, 0, 0, 0},
      {"file fields not numbers", {false, "", true, "", false, true, "g", "1"}, true, true, 0x1FFFFE, 0, 0, 0},
      {"equal ignored with write access", {false, "", true, "010", true, true, "7F", "1"}, true, false,
       0x1FFFFE, 0x010, 0x7F, 0},
      {"pass count not a number counts as 1", {true, "0", false, "", false, false, "", "many"}, true,
       false, 0, 0, 0, 0},
      {"pass count 256 is the largest", {true, "0", false, "", false, false, "", "999"}, true, false, 0,
       0, 0, 255},
      {"pass count 0 as 1", {true, "0", false, "", false, false, "", "0"}, true, false, 0, 0, 0, 0},
      {"nothing checked", {false, "10", false, "10", false, false, "", "1"}, false, false, 0x10, 0x10,
       0, 0},
  };
  // A record with no kind checked is stored disabled, though its addresses are still parsed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TAdvancedBreakpoint18F b = StoreAdvancedBreakpoint(c.fields);
    EXPECT_EQ(b.Enabled, c.enabled);
    EXPECT_EQ(b.Equal, c.equal);
    EXPECT_EQ(b.ProgramAddress, c.program);
    EXPECT_EQ(b.FileAddress, c.file);
    EXPECT_EQ(b.EqualValue, c.value);
    EXPECT_EQ(b.PassCountMinusOne, c.passMinusOne);
  }
}

// A fresh page has the pass count disabled. A file break enables the equal box; write access
// disables it again along with its value, and the value also needs the box checked.
TEST(AdvancedBreakpoints18F, FieldsEnableByKindAndAccess) {
  TAdvancedBreakpointFields18F f;
  EXPECT_FALSE(f.PassCountEnabled());
  f.FileBreak = true;
  EXPECT_TRUE(f.EqualEnabled());
  EXPECT_FALSE(f.EqualValueEnabled());
  f.EqualChecked = true;
  EXPECT_TRUE(f.EqualValueEnabled());
  f.WriteAccess = true;
  EXPECT_FALSE(f.EqualEnabled());
  EXPECT_FALSE(f.EqualValueEnabled());
  EXPECT_TRUE(f.PassCountEnabled());
  // Hex entry accepts hex digits and backspace but not other letters or spaces.
  EXPECT_TRUE(IsHexFieldKey('f') && IsHexFieldKey('\b') && !IsHexFieldKey('g') && !IsHexFieldKey(' '));
}

}  // namespace
}  // namespace dedavi
