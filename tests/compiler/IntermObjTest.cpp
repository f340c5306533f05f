/*
 * Checks TIntermObj, the compiler's intermediate object, on its own: its defaults, how SetValue
 * fills the value bytes, how OffsetName and SplitOffsetName build and split "name+offset"
 * operands, how OperandText prints a name or a constant, and what CopyType carries over and
 * ResetValue clears. It also checks that callees and references are kept once, and the scalar and
 * pointer sizes per device family. The last test covers TIntermObjOwner, which creates objects and
 * frees them all at Reset.
 */
#include "compiler/IntermObj.h"

#include <gtest/gtest.h>

namespace dedavi {
namespace {

// A default-constructed object must be an unresolved, writable RAM variable with no line and no
// address (-1 for both) and no constant value.
TEST(IntermObj, DefaultsMatchAFreshRamVariable) {
  TIntermObj o;
  EXPECT_EQ(o.TypeCode, tcUnresolved);
  EXPECT_EQ(o.UnitFlag, 1);
  EXPECT_EQ(o.Line, -1);
  EXPECT_EQ(o.Address, -1);
  EXPECT_EQ(o.Storage, skRam);
  EXPECT_TRUE(o.Writable);
  EXPECT_EQ(o.EffectiveWidth, 1000000);
  EXPECT_FALSE(o.IsConstant());
}

// SetValue keeps the full 64-bit Value but writes only its low 32 bits into ValueBytes, least
// significant byte first. 0x1FFFFFFFF loses bit 32 and so gives the same bytes as -1. -129 is
// 0xFFFFFF7F, so its bytes are 7F FF FF FF.
TEST(IntermObj, SetValueStoresLowFourBytesLittleEndian) {
  const struct {
    int64_t Value;
    std::array<uint8_t, 4> Bytes;
  } cases[] = {
      {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {0x12345678, {0x78, 0x56, 0x34, 0x12}},
      {0x1FFFFFFFFLL, {0xFF, 0xFF, 0xFF, 0xFF}},
      {-129, {0x7F, 0xFF, 0xFF, 0xFF}},
  };
  for (const auto& c : cases) {
    TIntermObj o;
    o.SetValue(c.Value);
    EXPECT_EQ(o.Value, c.Value);
    EXPECT_EQ(o.ValueBytes, c.Bytes) << c.Value;
  }
}

// OffsetName leaves the name alone for offset 0 and otherwise appends "+n". When AsmName already
// ends in "+k", the two offsets are summed, so FARG_f+2 with 1 gives FARG_f+3 rather than
// FARG_f+2+1.
TEST(IntermObj, OffsetNameAddsToAnExistingOffset) {
  const struct {
    const char* AsmName;
    int32_t Offset;
    const char* Expected;
  } cases[] = {
      {"_x", 0, "_x"},
      {"_x", 2, "_x+2"},
      {"FARG_f+2", 1, "FARG_f+3"},
      {"FARG_f+2", 0, "FARG_f+2"},
      {"FLOC_main+10", 5, "FLOC_main+15"},
  };
  for (const auto& c : cases) {
    TIntermObj o;
    o.AsmName = c.AsmName;
    EXPECT_EQ(o.OffsetName(c.Offset), c.Expected) << c.AsmName << " " << c.Offset;
  }
}

// SplitOffsetName cuts at the first plus sign, so a+1+2 keeps only a as its name. Text with no
// plus, or with nothing after it, has offset 0.
TEST(IntermObj, SplitOffsetNameReversesOffsetName) {
  EXPECT_EQ(SplitOffsetName("FARG_f+3").Name, "FARG_f");
  EXPECT_EQ(SplitOffsetName("FARG_f+3").Offset, 3);
  EXPECT_EQ(SplitOffsetName("_x").Name, "_x");
  EXPECT_EQ(SplitOffsetName("_x").Offset, 0);
  EXPECT_EQ(SplitOffsetName("a+1+2").Name, "a");
  EXPECT_EQ(SplitOffsetName("a+1234567").Offset, 123456);  // at most 6 characters
  EXPECT_EQ(SplitOffsetName("a+").Offset, 0);
}

// OperandText prints AsmName for a variable. A literal prints its value instead: signed decimal
// for an integer code, and exponent form with seven fraction digits for a float.
TEST(IntermObj, OperandTextShowsNameOrConstantValue) {
  TIntermObj v;
  v.AsmName = "_count";
  EXPECT_EQ(v.OperandText(), "_count");

  TIntermObj k;
  k.Storage = skLiteral;
  k.TypeCode = tcInt;
  k.SetValue(-300);
  EXPECT_EQ(k.OperandText(), "-300");

  TIntermObj f;
  f.Storage = skLiteral;
  f.TypeCode = tcFloat;
  f.SetFloatValue(1.5);
  EXPECT_EQ(f.OperandText(), "1.5000000e+00");
}

// CopyType takes the type, link, size, qualifier, dimensions and value bytes. It keeps the
// target's own AsmName and Role and does not take Ident. The copied value makes the temporary a
// constant.
TEST(IntermObj, CopyTypeLeavesNamesAndRole) {
  TIntermObj base;
  TIntermObj from;
  from.AsmName = "_a";
  from.Ident = "a";
  from.Role = roGlobal;
  from.TypeCode = tcPointer;
  from.Size = 2;
  from.TypeLink = &base;
  from.Storage = skReadOnly;
  from.Writable = false;
  from.Qualifier = qlConst;
  from.Dims = {4};
  from.SetValue(7);

  TIntermObj to;
  to.AsmName = "T1";
  to.Role = roTemporary;
  to.CopyType(from);
  EXPECT_EQ(to.AsmName, "T1");
  EXPECT_EQ(to.Role, roTemporary);
  EXPECT_TRUE(to.Ident.empty());
  EXPECT_EQ(to.TypeCode, tcPointer);
  EXPECT_EQ(to.Size, 2);
  EXPECT_EQ(to.TypeLink, &base);
  EXPECT_EQ(to.Qualifier, qlConst);
  EXPECT_EQ(to.Dims, std::vector<int32_t>{4});
  EXPECT_EQ(to.ValueBytes[0], 7);
  EXPECT_TRUE(to.IsConstant());

  // ResetValue goes beyond undoing CopyType: it drops the type and its link and also empties the
  // name.
  to.ResetValue();
  EXPECT_EQ(to.TypeCode, tcUnresolved);
  EXPECT_EQ(to.TypeLink, nullptr);
  EXPECT_TRUE(to.AsmName.empty());
  EXPECT_FALSE(to.IsConstant());
}

// AddCallee and AddReference ignore a repeat. The indirect-call marker is stored like any other
// callee name, as the four spaces the expectation shows.
TEST(IntermObj, CalleesAndReferencesAreKeptOnce) {
  TIntermObj f, g;
  f.AddCallee("_g");
  f.AddCallee("_g");
  f.AddCallee(kIndirectCallee);
  EXPECT_EQ(f.Callees, (std::vector<std::string>{"_g", "    "}));
  f.AddReference("g", &g);
  f.AddReference("g", &g);
  EXPECT_EQ(f.References.size(), 1u);
}

// Sizes are in bytes. Signed and unsigned codes of one width share a size, and the function, void
// and varargs codes count as one byte. Data, ROM and function pointers all grow from the Pic16
// family to the Pic18 family.
TEST(TypeCodes, SizesAndPointerSizesPerFamily) {
  const std::pair<int32_t, int32_t> sizes[] = {{tcUChar, 1}, {tcUInt, 2}, {tcULong, 4}, {tcShort, 1},
                                              {tcInt, 2},   {tcLong, 4}, {tcFloat24, 3}, {tcFloat, 4},
                                              {tcFunction, 1}, {tcVoid, 1}, {tcVarArgs, 1}};
  for (auto [code, size] : sizes) EXPECT_EQ(ScalarSizeOfCode(code), size) << code;
  EXPECT_EQ(DataPointerSize(TFamily::Pic16), 1);
  EXPECT_EQ(DataPointerSize(TFamily::Pic18), 2);
  EXPECT_EQ(RomPointerSize(TFamily::Pic16), 2);
  EXPECT_EQ(RomPointerSize(TFamily::Pic18), 3);
  EXPECT_EQ(FunctionPointerSize(TFamily::Pic16), 3);
  EXPECT_EQ(FunctionPointerSize(TFamily::Pic18), 5);
  EXPECT_TRUE(IsIntegralCode(tcLong));
  EXPECT_FALSE(IsIntegralCode(tcFloat24));
  EXPECT_TRUE(IsArithmeticCode(tcFloat));
  EXPECT_FALSE(IsArithmeticCode(tcArray));
}

TEST(IntermObj, OwnerListFreesEverythingAtReset) {
  TIntermObjOwner owner;
  TIntermObj* a = owner.Create();
  TIntermObj* b = owner.Create();
  // Reset frees every created object, whatever links exist between them.
  a->TypeLink = b;  // references between owned objects stay non-owning
  EXPECT_EQ(owner.Count(), 2u);
  owner.Reset();
  EXPECT_EQ(owner.Count(), 0u);
}

}  // namespace
}  // namespace dedavi
