// RAM allocation inside a whole link of saved units: what the unit loader and the call-graph
// walk hand over must come out overlaid by depth, with the threads apart.
#include <gtest/gtest.h>

#include "NewLinkerFixture.h"

namespace dedavi::test {
namespace {

class LinkerRamLink : public NewLinkerFixture {};

TEST_F(LinkerRamLink, SavedUnitsGetFramesOverlaidByDepthAndThreadsApart) {
  Device("P16F877A");
  TUnitBuilder u("main.c");
  u.Global("counter");
  u.Function("interrupt").Local("s");
  u.Function("main").Uses("counter").Local("i").Calls_("a").Calls_("b");
  u.Function("a").Local("x").Local("x2").Calls_("c");
  u.Function("b").Param("p").Local("y");
  u.Function("c").Local("z");
  ASSERT_EQ(Link({u}), 0) << ::testing::PrintToString(Texts());

  auto at = [this](const std::string& name) { return Linker.AddressOf(name); };
  // Globals first, then the interrupt's thread, then main's by depth.
  EXPECT_EQ(at("_counter"), 0x20);
  EXPECT_EQ(at("FLOC_interrupt"), 0x21);
  EXPECT_EQ(at("FLOC_main"), 0x22);
  EXPECT_EQ(at("FLOC_a"), 0x23);
  EXPECT_EQ(at("FARG_b"), 0x23);  // b shares a's depth
  EXPECT_EQ(at("FLOC_b"), 0x24);
  EXPECT_EQ(at("FLOC_c"), 0x25);  // above everything of depth 1
  EXPECT_EQ(at("a_x2"), 0x24);
  EXPECT_EQ(at("STACK_15"), 0x7F);
}

}  // namespace
}  // namespace dedavi::test
