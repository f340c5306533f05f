// PIC18 links end to end on hand-built units: the whole pass chain, then the PIC18 writer on the
// .dbg file it saved; and units of the other family, which stop the link.
#include <gtest/gtest.h>

#include "NewLinkerFixture.h"
#include "compiler/Pic18InstructionSet.h"
#include "link/IntelHex.h"
#include "link/Tvl2Hex18.h"

namespace dedavi::test {
namespace {

class NewLinker18 : public NewLinkerFixture {
 protected:
  // A unit that names the device it was compiled for, as the compiler writes it.
  std::string SaveForDevice(const TUnitBuilder& builder, const std::string& device) {
    TNewTVLFile unit = builder.Build();
    unit.Insert(0, rkDevice).Strs[0] = device;
    unit.Insert(0, rkFileDate);
    const std::string path = Dir.Path() + "proj/" + ChangeFileExt(builder.Source, ".tvl");
    EXPECT_EQ(unit.SaveToFile(path), 0);
    return path;
  }
};

TEST_F(NewLinker18, ProgramWithBothInterruptsLinksAndWritesItsHex) {
  Device("P18F452");
  TUnitBuilder main("main.c", true);
  main.Function("main").Calls_("helper", "");
  main.Function("helper");
  main.Function("interrupt");
  main.Function("interrupt_low");
  ASSERT_EQ(LinkPaths({SaveForDevice(main, "P18F452")}), 0) << ::testing::PrintToString(Texts());

  EXPECT_EQ(Linker.FindFunction("interrupt_low")->RomAddress, 0x18);
  for (const char* name : {"main", "helper", "interrupt"}) {
    const TLinkerIntermediateObj* f = Linker.FindFunction(name);
    EXPECT_EQ(f->RomAddress % 2, 0) << name;
    EXPECT_TRUE(f->RomEnd < 0x18 || f->RomAddress > Linker.FindFunction("interrupt_low")->RomEnd) << name;
  }

  Project.HexFileName = Dir.Path() + "proj/demo.hex";
  Ttvl2hex18 writer(Linker);
  writer.Generate();
  ASSERT_EQ(Linker.ErrorCount(), 0) << ::testing::PrintToString(Texts());
  TIntelHexImage image;
  std::string error;
  ASSERT_TRUE(LoadIntelHexFile(Project.HexFileName, image, error)) << error;
  // GOTO main at 0, GOTO interrupt at the high vector, NOP then RETFIE... at the low one.
  const auto gotoWords = [](int32_t target) {
    TPic18Fields f;
    f.Literal = static_cast<unsigned>(target / 2);
    return Pic18Encode(kPic18GOTO, f);
  };
  const TPic18Code toMain = gotoWords(Linker.FindFunction("main")->RomAddress);
  const TPic18Code toInterrupt = gotoWords(Linker.FindFunction("interrupt")->RomAddress);
  EXPECT_EQ(image.WordAt(0), toMain.Word[0]);
  EXPECT_EQ(image.WordAt(1), toMain.Word[1]);
  EXPECT_EQ(image.WordAt(4), toInterrupt.Word[0]);
  EXPECT_EQ(image.WordAt(5), toInterrupt.Word[1]);
  EXPECT_EQ(image.WordAt(0x18 / 2), std::optional<uint16_t>(0x0000));  // interrupt_low's first NOP
  // main's CALL helper: two words with helper's word address.
  const int32_t call = Linker.FindFunction("main")->RomAddress + 2;
  TPic18Fields f;
  f.Literal = static_cast<unsigned>(Linker.FindFunction("helper")->RomAddress / 2);
  EXPECT_EQ(image.WordAt(static_cast<uint32_t>(call / 2)), Pic18Encode(kPic18CALL, f).Word[0]);
}

TEST_F(NewLinker18, UnitsOfTheOtherFamilyStopTheLink) {
  struct Case {
    const char* ProjectDevice;
    const char* UnitDevice;
    const char* Message;
  } cases[] = {
      {"P16F877A", "P18F452",
       "Unit of another device family: main.tvl was compiled for P18F452 (PIC18), the project's device P16F877A is PIC16"},
      {"P18F452", "P16F877A",
       "Unit of another device family: main.tvl was compiled for P16F877A (PIC16), the project's device P18F452 is PIC18"},
  };
  for (const Case& c : cases) {
    Device(c.ProjectDevice);
    TUnitBuilder main("main.c", std::string(c.UnitDevice).starts_with("P18"));
    main.Function("main");
    std::remove(Linker.DbgPath().c_str());
    EXPECT_GT(LinkPaths({SaveForDevice(main, c.UnitDevice)}), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{c.Message});
    EXPECT_FALSE(FileExists(Linker.DbgPath()));  // nothing for the writer to turn into a HEX file
  }
}

}  // namespace
}  // namespace dedavi::test
