// The linker's passes after RAM allocation over a generated PIC16 program: bank selection with
// label reconciliation, ROM placement with page selection, the reset code and label
// resolution. Every function repeats the same mix (accesses in all four banks, a loop label
// with a jump back, a call), so the time per instruction should stay nearly flat as the
// program grows.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "compiler/Pic16InstructionSet.h"
#include "compiler/TVLRecordKinds.h"
#include "link/McuInfo.h"
#include "link/NewLinker.h"
#include "project/ProjectInfo.h"

namespace {

using namespace dedavi;

struct TProgram {
  TProjectInfo Project;
  TMcuInfo Mcu;
  TNewLinker Linker;
  int64_t Instructions = 0;

  void Add(int32_t opcode, const std::string& s0, const std::string& s1 = {}) {
    TTVLStructure& r = Linker.Output.Add(rkInstruction);
    r.Ints[1] = opcode;
    r.Strs[0] = s0;
    r.Strs[1] = s1;
    ++Instructions;
  }
  void Label(const std::string& name) { Linker.Output.Add(rkLabel).Strs[0] = name; }
};

std::unique_ptr<TProgram> MakeProgram(int functions) {
  auto p = std::make_unique<TProgram>();
  p->Project.DeviceName = "P16F877A";
  p->Mcu.LoadFromText(
      "#pragma setbank(BANK0, 0x000, 0x07F)\n#pragma setbank(BANK1, 0x080, 0x0FF)\n"
      "#pragma setbank(BANK2, 0x100, 0x17F)\n#pragma setbank(BANK3, 0x180, 0x1FF)\n"
      "#pragma setstackrange(0x070, 0x07F)\n#pragma mapmemory(0x070, 0x07F, BANK1)\n"
      "#pragma setpage(PAGE0, 0x0004, 0x07FF)\n#pragma setpage(PAGE1, 0x0800, 0x0FFF)\n"
      "#pragma setpage(PAGE2, 0x1000, 0x17FF)\n#pragma setpage(PAGE3, 0x1800, 0x1FFF)\n");
  TNewLinker& l = p->Linker;
  l.Project = &p->Project;
  l.McuInfo = &p->Mcu;
  l.OnMessage = [](std::unique_ptr<TErrorStructure>) {};
  for (int bank = 0; bank < 4; ++bank)
    for (int v = 0; v < 8; ++v) l.AddressTable["v" + std::to_string(bank) + "_" + std::to_string(v)] = bank * 0x80 + 0x20 + v;
  l.AddressTable["STACK_0"] = 0x70;

  // Deepest first, as the linker copies them: f0 calls nothing, f(i) calls f(i-1).
  for (int i = 0; i < functions; ++i) {
    const std::string name = i + 1 == functions ? "main" : "f" + std::to_string(i);
    TLinkerIntermediateObj* f = l.NewObject();
    f->Ident = name;
    f->AsmName = "_" + name;
    f->FileName = "main.c";
    l.Functions.Append(name, f);
    l.MainTree.Append(name, f, functions - i);
    l.Output.Add(rkFunctionBegin).Strs[0] = name;
    p->Label("_" + name);
    for (int group = 0; group < 6; ++group) {
      const std::string loop = "L" + std::to_string(i) + "_" + std::to_string(group);
      p->Add(kPic16MOVF, "v0_" + std::to_string(group), "0");
      p->Label(loop);
      p->Add(kPic16MOVWF, "v1_" + std::to_string(group));
      p->Add(kPic16ADDWF, "STACK_0", "1");
      p->Add(kPic16MOVWF, "v2_" + std::to_string(group));
      p->Add(kPic16DECFSZ, "v3_" + std::to_string(group), "1");
      p->Add(kPic16GOTO, loop);
      if (i > 0) p->Add(kPic16CALL, "_f" + std::to_string(i - 1));
      p->Add(kPic16MOVWF, "v0_" + std::to_string(group + 1));
    }
    p->Add(kPic16RETURN, "");
    l.Output.Add(rkFunctionEnd).Strs[0] = std::string(FunctionEndPrefix) + name;
  }
  return p;
}

void BM_BankAndRomPasses(benchmark::State& state) {
  const int functions = static_cast<int>(state.range(0));
  int64_t instructions = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<TProgram> p = MakeProgram(functions);
    instructions = p->Instructions;
    state.ResumeTiming();
    p->Linker.SelectBanks();
    p->Linker.PlaceFunctions();
    p->Linker.InsertResetVector();
    p->Linker.ResolveLabels();
    benchmark::DoNotOptimize(p->Linker.CodeEnd);
    state.PauseTiming();
    p.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(instructions);
  state.counters["instructions"] = static_cast<double>(instructions);
}
// Up to about 8K words, the largest PIC16 program memory.
BENCHMARK(BM_BankAndRomPasses)->RangeMultiplier(2)->Range(8, 64)->Complexity(benchmark::oN);

}  // namespace
