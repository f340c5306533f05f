// A block with many facts and available expressions is kept by key rather than in a short list:
// every kill rule must end the same facts and expressions either way.
#include <gtest/gtest.h>

#include <functional>

#include "OptimizerTestSupport.h"

namespace dedavi {
namespace {

using testing::TMirBuilder;

// The objects every case body can use. They are built anew for each run, so every case starts with
// no facts and no available expressions apart from the padding.
struct TObjects {
  TIntermObj *f, *x, *y, *a, *c, *other, *p;
  TIntermObj *s, *sm;       // a struct and its member
  TIntermObj *u, *u0, *u1;  // a union and two members
  TIntermObj *w, *wlo;      // a word and its low byte
  TIntermObj *l, *lw;       // a long and its low word, written through a constant address
  TIntermObj* k;            // a parameter
  // Three accesses to the struct g: its byte at 0 and two to its word at 1, each an object of
  // its own as the front end makes them.
  TIntermObj *g, *g0, *g1a, *g1b;
};

// The name is only added to failure messages. The body appends the case's instructions after the
// padding. The expected text must match for every padding count, because the padding lines are cut
// away before the comparison.
struct KillCase {
  const char* name;
  std::function<void(TMirBuilder&, const TObjects&)> body;
  const char* expected;  // the listing after the padding
};

// Padding first: constant facts, copy facts and available sums, more than a short list holds.
std::string OptimizeAfterPadding(const KillCase& k, int padding) {
  // The second argument is the number of optimizer rounds. One round is enough for the folds and
  // kills these cases check.
  TMirBuilder b(true, 1);
  TObjects o;
  o.f = b.Function("f");
  o.x = b.Global("x");
  o.y = b.Global("y");
  o.a = b.Global("a");
  o.c = b.Global("c");
  o.other = b.Global("other");
  o.p = b.Global("p", tcPointer);
  o.p->Size = 1;
  o.s = b.Global("s");
  o.s->TypeCode = tcStruct;
  o.s->Size = 2;
  o.sm = b.Global("s_m");
  o.sm->Owner = o.s;
  o.u = b.Global("u");
  o.u->TypeCode = tcUnion;
  o.u->Size = 2;
  o.u0 = b.Global("u_m0");
  o.u0->Owner = o.u;
  o.u1 = b.Global("u_m1", tcUInt);
  o.u1->Owner = o.u;
  o.w = b.Global("w", tcUInt);
  o.wlo = b.Global("w_lo");
  o.wlo->Owner = o.w;
  o.k = b.Param(o.f, "k");
  o.l = b.Global("l", tcLong);
  // The word is named "l" like its long, so every expected listing shows both the long and its
  // word as _l.
  o.lw = b.Global("l", tcUInt);
  o.lw->Owner = o.l;
  o.g = b.Global("g");
  o.g->TypeCode = tcStruct;
  o.g->Size = 3;
  o.g0 = b.Global("g");
  o.g0->Owner = o.g;
  // These two accesses are distinct objects that share one owner and the assembler name _g+1. A
  // kill between them must therefore come from the owner and the name, not from pointer identity.
  for (TIntermObj** access : {&o.g1a, &o.g1b}) {
    *access = b.Global("g", tcUInt);
    (*access)->AsmName = "_g+1";
    (*access)->Owner = o.g;
  }
  // This one global is read by every copy fact and sum in the padding, so none of the padding
  // depends on what a case writes.
  TIntermObj* source = b.Global("src");
  b.mir.BeginRoutine(o.f);
  // Each step adds one constant fact, one copy fact and one available sum. With padding 40 that is
  // 40 of each before the case body runs.
  for (int i = 0; i < padding; ++i) {
    const std::string n = std::to_string(i);
    b.mir.Assign(b.Global("k" + n), b.Const(i));
    b.mir.Assign(b.Global("m" + n), source);
    b.Op(moAdd, b.Global("e" + n), source, b.Const(i));
  }
  k.body(b, o);
  b.mir.EndRoutine(o.f);
  const std::string all = b.Optimize();
  // Past the heading and the three lines of each padding step.
  size_t at = all.find("begin\n") + 6;
  // Skipping 3 * padding lines assumes each padding step lists as exactly three lines. For padding
  // 40, 120 lines are skipped.
  for (int i = 0; i < 3 * padding; ++i) at = all.find('\n', at) + 1;
  // The slice stops before "  end\n", so it holds only the case's own lines.
  const size_t end = all.find("  end\n", at);
  return all.substr(at, end - at);
}

TEST(OptimizerLongBlock, KillRulesHoldWithManyFactsAndExpressions) {
  const KillCase cases[] = {
      {"constant reaches its use",
       [](TMirBuilder& b, const TObjects& o) {
         b.mir.Assign(o.x, b.Const(5));
         b.Op(moAdd, o.y, o.x, b.Const(1));
       },
       "\t_x <- 5\n\t_y <- 6\n"},
      {"a union member ends the facts of the other members",
       [](TMirBuilder& b, const TObjects& o) {
         b.mir.Assign(o.u0, b.Const(5));
         b.mir.Assign(o.u1, o.other);
         b.Op(moAdd, o.y, o.u0, b.Const(1));
       },
       "\t_u_m0 <- 5\n\t_u_m1 <- _other\n\t_y <-  _u_m0 + 1\n"},
      {"a struct ends the facts of its members",
       [](TMirBuilder& b, const TObjects& o) {
         b.mir.Assign(o.sm, b.Const(5));
         b.mir.Assign(o.s, o.other);
         b.Op(moAdd, o.y, o.sm, b.Const(1));
       },
       "\t_s_m <- 5\n\t_s <- _other\n\t_y <-  _s_m + 1\n"},
      {"a byte ends the fact of its word",
       [](TMirBuilder& b, const TObjects& o) {
         b.mir.Assign(o.w, b.Const(5));
         b.mir.Assign(o.wlo, o.other);
         b.Op(moAdd, o.y, o.w, b.Const(1));
       },
       "\t_w <- 5\n\t_w_lo <- _other\n\t_y <-  _w + 1\n"},
      {"a word ends the fact of its long",
       [](TMirBuilder& b, const TObjects& o) {
         b.mir.Assign(o.l, b.Const(5));
         b.mir.Assign(o.lw, o.other);
         // The word is written through the constant address, so the long's fact 5 must end and y
         // stays a sum.
         b.Op(moAdd, o.y, o.l, b.Const(1));
       },
       "\t_l <- 5\n\t_l <- _other\n\t_y <-  _l + 1\n"},
      {"another access to the member ends the copy",
       [](TMirBuilder& b, const TObjects& o) {
         // The copy c <- _g+1 must end when g1b is written. Otherwise y would read the member's
         // new value through c.
         b.mir.Assign(o.c, o.g1a);
         b.mir.Assign(o.g1b, o.other);
         b.Op(moAdd, o.y, o.c, b.Const(1));
       },
       "\t_c <- _g+1\n\t_g+1 <- _other\n\t_y <-  _c + 1\n"},
      {"a member the write does not touch keeps its fact",
       [](TMirBuilder& b, const TObjects& o) {
         // g0 is the byte at 0 and g1b the word at 1, so the write leaves the fact 5 standing and
         // y folds to 6.
         b.mir.Assign(o.g0, b.Const(5));
         b.mir.Assign(o.g1b, o.other);
         b.Op(moAdd, o.y, o.g0, b.Const(1));
       },
       "\t_g <- 5\n\t_g+1 <- _other\n\t_y <- 6\n"},
      {"a write to the copied variable ends the copy",
       [](TMirBuilder& b, const TObjects& o) {
         b.mir.Assign(o.c, o.a);
         b.mir.Assign(o.a, o.other);
         b.Op(moAdd, o.y, o.c, b.Const(1));
       },
       "\t_c <- _a\n\t_a <- _other\n\t_y <-  _c + 1\n"},
      {"a sum is reused",
       [](TMirBuilder& b, const TObjects& o) {
         b.Op(moAdd, o.x, o.a, o.c);
         b.Op(moAdd, o.y, o.c, o.a);
       },
       "\t_x <-  _a + _c\n\t_y <- _x\n"},
      {"a write to an operand ends the sum",
       [](TMirBuilder& b, const TObjects& o) {
         b.Op(moAdd, o.x, o.a, o.c);
         b.Op(moXor, o.a, o.other, o.c);
         b.Op(moAdd, o.y, o.a, o.c);
       },
       "\t_x <-  _a + _c\n\t_a <-  _other ^ _c\n\t_y <-  _a + _c\n"},
      {"a write to the aggregate ends a sum of its member",
       [](TMirBuilder& b, const TObjects& o) {
         b.Op(moAdd, o.x, o.sm, o.c);
         b.mir.Assign(o.s, o.other);
         b.Op(moAdd, o.y, o.sm, o.c);
       },
       "\t_x <-  _s_m + _c\n\t_s <- _other\n\t_y <-  _s_m + _c\n"},
      {"another access to the member ends a sum",
       [](TMirBuilder& b, const TObjects& o) {
         b.Op(moAdd, o.x, o.g1a, o.c);
         b.mir.Assign(o.g1b, o.other);
         b.Op(moAdd, o.y, o.g1a, o.c);
       },
       "\t_x <-  _g+1 + _c\n\t_g+1 <- _other\n\t_y <-  _g+1 + _c\n"},
      {"a sum that overwrites its own member is not reused",
       [](TMirBuilder& b, const TObjects& o) {
         // The sum writes the word it reads, so the next sum must be recomputed rather than taken
         // from g1b.
         b.Op(moAdd, o.g1b, o.g1a, o.c, tcUInt);
         b.Op(moAdd, o.y, o.g1a, o.c, tcUInt);
       },
       "\t_g+1 <-  _g+1 + _c\n\t_y <-  _g+1 + _c\n"},
      {"a write to a variable ends a dereference",
       [](TMirBuilder& b, const TObjects& o) {
         // One pointer access serves both loads. A write to any global must end the first load,
         // since p may point there.
         TIntermObj* through = b.Through(o.p);
         b.mir.Deref(o.x, through);
         b.mir.Assign(o.c, o.other);
         b.mir.Deref(o.y, through);
       },
       "\t_x <- *_p\n\t_c <- _other\n\t_y <- *_p\n"},
      {"a write to a parameter ends a dereference",
       [](TMirBuilder& b, const TObjects& o) {
         TIntermObj* through = b.Through(o.p);
         b.mir.Deref(o.x, through);
         // The parameter lists as FARG_f+0. Writing it must end the load just as a global write
         // does.
         b.mir.Assign(o.k, o.other);
         b.mir.Deref(o.y, through);
       },
       "\t_x <- *_p\n\tFARG_f+0 <- _other\n\t_y <- *_p\n"},
  };
  // Each case runs with no padding and with 40 steps of it, and must give the same text both
  // times.
  for (const KillCase& k : cases) {
    EXPECT_EQ(OptimizeAfterPadding(k, 0), k.expected) << k.name;
    EXPECT_EQ(OptimizeAfterPadding(k, 40), k.expected) << k.name << ", after many facts";
  }
}

}  // namespace
}  // namespace dedavi
