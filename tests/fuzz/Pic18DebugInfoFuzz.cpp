// libFuzzer target for PIC18 debug information as the simulator takes it: any byte string that
// decodes as a linked file is normalised into records and run for a while, through single steps,
// a run and the debugger's data access. Opcodes outside the table, unreadable code words, jumps
// out of the program, returns on an empty stack and indirect writes beyond data memory must stop
// with a fault, never crash or read outside the records.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "compiler/IntermObj.h"
#include "compiler/TVLFile.h"
#include "debug/DebugInfo.h"
#include "debug/Pic18Simulator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view image(reinterpret_cast<const char*>(data), size);
  dedavi::TNewTVLFile file;
  if (!file.Decode(image)) return 0;
  dedavi::TIntermObjOwner types;
  dedavi::TDebugInfo info = dedavi::NormaliseDebugInfo(file, true, types);
  if (info.Records.empty() || info.Records.size() > 0x10000) return 0;

  dedavi::TPic18Simulator sim(dedavi::TPic18MemoryLayout{0x60});
  sim.Records = std::move(info.Records);
  sim.FileNames = std::move(info.FileNames);
  sim.ProgramLoaded();
  sim.Start();
  for (int i = 0; i < 300; ++i) sim.ExecuteInstruction();
  sim.Running = true;
  sim.CycleLimit = sim.Cycles + 20000;
  for (int chunk = 0; chunk < 20 && sim.RunPause() == 1; ++chunk) {
  }
  sim.JumpToInterrupt(dedavi::TPic18Simulator::kLowVector);
  sim.StepOut();
  // The debugger's side of data memory, all of it.
  for (std::uint32_t a = 0; a < dedavi::TAbstractDebuger::kRamCells + 2; a += 7) sim.SetRam(a, sim.GetRam(a) + 1);
  if (sim.CallDepth < 0 && sim.LastFault == dedavi::TDebugFault::None) std::abort();
  return 0;
}
