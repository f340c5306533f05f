// The optimizer on hand-made lists: listings before and after for the cases that matter.
#include <gtest/gtest.h>

#include "OptimizerTestSupport.h"

namespace dedavi {
namespace {

using testing::TMirBuilder;

class OptimizerTest : public ::testing::Test {
 protected:
  void Check(TMirBuilder& b) {
    EXPECT_TRUE(b.Opt().CheckFindings.empty()) << ::testing::PrintToString(b.Opt().CheckFindings);
    EXPECT_TRUE(b.UnplacedTemporaries().empty()) << ::testing::PrintToString(b.UnplacedTemporaries());
  }
};

TEST_F(OptimizerTest, IterationsZeroStillRunsDeadCodeFusionTargetingAndAllocation) {
  for (int32_t iterations : {0, 1}) {
    TMirBuilder b(true, iterations);
    TIntermObj *f = b.Function("f"), *x = b.Global("x"), *y = b.Global("y"), *a = b.Global("a");
    TIntermObj *t1 = b.Temp(), *t2 = b.Temp(), *t3 = b.Temp();
    b.mir.BeginRoutine(f);
    b.Op(moAdd, t1, b.Const(2), b.Const(3));
    b.mir.Assign(x, t1);
    b.Op(moAdd, t2, a, b.Const(1));  // never read
    b.Op(moLt, t3, x, y);
    b.mir.IfNotGoto(t3, "L1");
    b.mir.Assign(y, b.Const(1));
    b.mir.Label("L1");
    b.mir.EndRoutine(f);
    // Without rounds the sum stays and the assign from its temporary generates nothing; with one
    // round the sum is folded and its value reaches the comparison.
    const std::string head = iterations == 0 ? "\t_x <-  2 + 3\n\t_x <- _x\n\tif ( _x >= _y) then goto L1\n"
                                             : "\t_x <- 5\n\tif ( 5 >= _y) then goto L1\n";
    EXPECT_EQ(b.Optimize(), "_f:\n  begin\n" + head + "\t_y <- 1\nL1:\n  end\n\n") << iterations;
    Check(b);
  }
}

}  // namespace
}  // namespace dedavi
