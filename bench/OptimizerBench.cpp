// The optimizer over a generated unit of many small functions. Every function repeats the same
// mix of statements (sums into globals, a comparison feeding an if, a call, a multiplication, a
// short-circuit condition, a dead temporary, a constant condition), so the time per instruction
// must stay flat as the unit grows: the reported complexity should be O(N).
#include <benchmark/benchmark.h>

#include <memory>

#include "codegen/OptimizerTestSupport.h"

namespace {

using dedavi::TIntermObj;
using dedavi::testing::TMirBuilder;
using namespace dedavi;

void Statements(TMirBuilder& b, TIntermObj* f, TIntermObj* callee, TIntermObj* const* g, int n) {
  const std::string tag = f->Ident + "_" + std::to_string(n);
  TIntermObj *t1 = b.Temp(), *t2 = b.Temp(), *t3 = b.Temp(), *t4 = b.Temp(), *t5 = b.Temp(), *t6 = b.Temp();
  TIntermObj* local = b.Local(f, "v" + std::to_string(n));
  b.mir.Assign(local, b.Const(n & 7));
  b.Op(moAdd, t1, g[0], local);  // x = a + v
  b.mir.Assign(g[1], t1);
  b.Op(moAdd, t2, g[0], local);  // the same sum again
  b.Op(moLt, t3, t2, g[2]);      // if (a + v < c) y = 1;
  b.mir.IfNotGoto(t3, "L" + tag + "a");
  b.mir.Assign(g[2], b.Const(1));
  b.mir.Label("L" + tag + "a");
  TIntermObj* r = b.CallResult(callee);
  b.CallTo(callee, r);          // y = h() * a;
  b.Op(moMul, t4, r, g[0]);
  b.mir.Assign(g[3], t4);
  b.Op(moAnd, t5, g[1], b.Const(4));  // if (x & 4 && y) x = 0;
  b.mir.IfNotGoto(t5, "L" + tag + "c");
  b.mir.IfNotGoto(g[3], "L" + tag + "c");
  b.mir.Assign(t6, b.Const(1));
  b.mir.Goto("L" + tag + "e");
  b.mir.Label("L" + tag + "c");
  b.mir.Assign(t6, b.Const(0));
  b.mir.Label("L" + tag + "e");
  b.mir.LogicalEnd();
  b.mir.IfNotGoto(t6, "L" + tag + "x");
  b.mir.Assign(g[1], b.Const(0));
  b.mir.Label("L" + tag + "x");
  b.Op(moSub, b.Temp(), g[0], g[1]);  // never read
  b.mir.IfNotGoto(b.Const(0), "L" + tag + "z");  // if (0) ...
  b.mir.Assign(g[2], b.Const(9));
  b.mir.Label("L" + tag + "z");
}

// A unit of `functions` functions of 8 statement groups each, about 30 instructions per group.
std::unique_ptr<TMirBuilder> MakeUnit(int functions) {
  auto b = std::make_unique<TMirBuilder>(true, 3);
  b->Opt().CheckPasses = false;
  TIntermObj* g[] = {b->Global("a"), b->Global("x"), b->Global("c"), b->Global("y")};
  TIntermObj* callee = b->Function("h", tcUChar);
  for (int i = 0; i < functions; ++i) {
    TIntermObj* f = b->Function("f" + std::to_string(i));
    b->mir.BeginRoutine(f);
    for (int n = 0; n < 8; ++n) Statements(*b, f, callee, g, n);
    b->mir.Return(nullptr);
    b->mir.EndRoutine(f);
  }
  return b;
}

// One big function: the per-routine passes must not be quadratic in the routine's length either.
std::unique_ptr<TMirBuilder> MakeLongFunction(int groups) {
  auto b = std::make_unique<TMirBuilder>(true, 3);
  b->Opt().CheckPasses = false;
  TIntermObj* g[] = {b->Global("a"), b->Global("x"), b->Global("c"), b->Global("y")};
  TIntermObj* callee = b->Function("h", tcUChar);
  TIntermObj* f = b->Function("main");
  b->mir.BeginRoutine(f);
  for (int n = 0; n < groups; ++n) Statements(*b, f, callee, g, n);
  b->mir.Return(nullptr);
  b->mir.EndRoutine(f);
  return b;
}

// One function that is a single basic block: straight-line statements with no label, jump or
// call between them, so the facts of propagation, the available expressions and the constants
// made by folding all pile up in one block.
std::unique_ptr<TMirBuilder> MakeLongBlock(int groups) {
  auto b = std::make_unique<TMirBuilder>(true, 3);
  b->Opt().CheckPasses = false;
  TIntermObj* g[] = {b->Global("a"), b->Global("x"), b->Global("c"), b->Global("y", tcUInt)};
  TIntermObj* f = b->Function("main");
  b->mir.BeginRoutine(f);
  for (int n = 0; n < groups; ++n) {
    const std::string k = std::to_string(n);
    TIntermObj* v = b->Local(f, "v" + k, tcUInt);
    TIntermObj* w = b->Local(f, "w" + k, tcUInt);
    TIntermObj* u = b->Local(f, "u" + k);
    TIntermObj *t1 = b->Temp(tcUInt), *t2 = b->Temp(tcUInt), *t3 = b->Temp(tcUInt), *t4 = b->Temp();
    b->mir.Assign(v, b->Const(n));        // v = n;
    b->Op(moMul, t1, v, b->Const(3));     // w = v * 3;  folds to a new constant
    b->mir.Assign(w, t1);
    b->Op(moAdd, t2, g[3], w);            // y = y + w; x = y + w;  a repeated sum
    b->Op(moAdd, t3, g[3], w);
    b->mir.Assign(g[1], t3);
    b->mir.Assign(u, g[0]);               // u = a; c = u ^ x;  a copy
    b->Op(moXor, t4, u, g[1]);
    b->mir.Assign(g[2], t4);
    b->mir.Assign(g[3], t2);
  }
  b->mir.Return(nullptr);
  b->mir.EndRoutine(f);
  return b;
}

template <std::unique_ptr<TMirBuilder> (*Make)(int)>
void OptimizeUnit(benchmark::State& state) {
  int64_t instructions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TMirBuilder> unit = Make(static_cast<int>(state.range(0)));
    instructions = unit->mir.Count();
    state.ResumeTiming();
    unit->mir.Optimize();
    benchmark::DoNotOptimize(unit->mir.Count());
    state.PauseTiming();
    unit.reset();
    state.ResumeTiming();
  }
  state.counters["instructions"] = static_cast<double>(instructions);
  state.SetComplexityN(instructions);
}

BENCHMARK_TEMPLATE(OptimizeUnit, MakeUnit)->Arg(16)->Arg(64)->Arg(256)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(OptimizeUnit, MakeLongFunction)->Arg(128)->Arg(512)->Arg(2048)->Arg(8192)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(OptimizeUnit, MakeLongBlock)->Arg(128)->Arg(512)->Arg(2048)->Arg(8192)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

}  // namespace
