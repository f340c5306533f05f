// The linker's own steps (unit loading with on-demand callee units, the call-graph walk, the
// thread checks, code copying, the variable records, the caller table) over a generated program:
// main calls N/8 group functions, each calling eight leaf functions of a second unit and one
// shared helper. The time per function should stay flat as N grows.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "link/LinkerUnitBuilder.h"
#include "link/McuInfo.h"
#include "link/NewLinker.h"
#include "project/ProjectInfo.h"

namespace {

using namespace dedavi;

struct TProgram {
  std::string Root;
  TProjectInfo Project;
  TMcuInfo Map;
  std::vector<std::string> Units;

  explicit TProgram(int functions) {
    Root = (std::filesystem::temp_directory_path() / ("dedavi-bench-link-" + std::to_string(functions))).string() + "/";
    std::filesystem::create_directories(Root + "app/Defs");
    std::filesystem::create_directories(Root + "proj");
    Project.AppDir = Root + "app/";
    Project.SetDeviceName("P16F877A");
    Project.SetProjectFileName(Root + "proj/bench.raz");
    Project.ProjectName = "bench";
    Map.LoadFromText(
        "#pragma setramspace(0x020, 0x06F)\n#pragma setbank(BANK0, 0x000, 0x07F)\n"
        "#pragma setstackrange(0x070, 0x07F)\n#pragma setpage(PAGE0, 0x0004, 0xFFFF)\n");
    test::TUnitBuilder definition("P16F877A.c");
    definition.Global("STATUS", 3, "STATUS");
    definition.Save(Project.AppDir + "Defs/");

    test::TUnitBuilder main("main.c"), leaves("leaves.c");
    leaves.Global("counter");
    leaves.Function("helper");
    main.Function("main");
    for (int g = 0; g < functions / 8; ++g) {
      const std::string group = "g" + std::to_string(g);
      main.Functions[0].Calls_(group);  // Function() may move the earlier entries
      auto& f = main.Function(group);
      for (int l = 0; l < 8; ++l) {
        const std::string leaf = "l" + std::to_string(g * 8 + l);
        f.Calls_(leaf, "leaves.c");
        leaves.Function(leaf).Param("x").Local("t").Uses("counter").Calls_("helper");
      }
    }
    Units.push_back(main.Save(Root + "proj/"));
    leaves.Save(Root + "proj/");
  }
  ~TProgram() {
    std::error_code ec;
    std::filesystem::remove_all(Root, ec);
  }
};

void BM_LinkerSteps(benchmark::State& state) {
  const int functions = static_cast<int>(state.range(0));
  TProgram program(functions);
  TNewLinker linker;
  linker.Project = &program.Project;
  linker.McuInfo = &program.Map;
  for (auto _ : state) {
    linker.Clear();
    if (linker.Link(program.Units) != 0) state.SkipWithError("the generated program did not link");
  }
  state.SetComplexityN(functions);
  state.counters["functions"] = functions;
}
BENCHMARK(BM_LinkerSteps)->RangeMultiplier(4)->Range(64, 4096)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
