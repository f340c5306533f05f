/*
 * Runs the steps of a build on one project. SelectFamily gives the front end the family's code
 * generator. PrepareLoader points the TProcessor loader at the device and the memory map's
 * libraries, and stale units are recompiled through CompileLibrarySource. Link hands the front
 * end's library constants, the memory map and the message and progress sinks to the linker.
 * WriteOutput, WriteListing and MemoryUsage then read what the linker produced, its .dbg file
 * among it, so they belong after Link.
 */
#include "link/ProjectToolchain.h"

#include <algorithm>

#include "codegen/Optimizer.h"
#include "codegen/P16CodeGen.h"
#include "codegen/P18CodeGen.h"
#include "compiler/MIRListing.h"
#include "link/ListExporter.h"
#include "link/MemoryStatistics.h"
#include "link/Tvl2Hex16.h"
#include "link/Tvl2Hex18.h"
#include "link/Tvl2HexEeprom.h"
#include "project/Paths.h"

namespace dedavi {

namespace {
constexpr int32_t kUnreadableUnit = 1005;  // a definition or library unit that exists but cannot be read
constexpr int32_t kNoAccessSplit = 1007;    // a PIC18 memory map the linker cannot bank by
constexpr int32_t kUnitNotCompiled = 1009;  // a stale definition or library unit whose recompile failed
}  // namespace

TProjectToolchain::TProjectToolchain() {
  // The front end looks unknown names up in the loader's own tables. Each load refills those same
  // tables, so this wiring is done once and never redone.
  FrontEnd.Symbols().SetLibrarySymbols(&Libraries.Functions(), &Libraries.Globals());
}

// The linker is not given these sinks here; Link copies them into it each time.
void TProjectToolchain::Attach(TMessageSink messages, TProgressSink progress) {
  Messages = std::move(messages);
  Progress = std::move(progress);
  FrontEnd.SetMessageSink(Messages);
  FrontEnd.SetProgressSink(Progress);
}

// Without a sink the message is dropped; otherwise it goes out as one TErrorStructure record that
// the sink owns.
void TProjectToolchain::Message(int32_t number, const std::string& text, const std::string& unit, uint8_t kind) {
  if (!Messages) return;
  auto record = std::make_unique<TErrorStructure>();
  record->Number = number;
  record->Kind = kind;
  record->Text = text;
  record->Unit = unit;
  Messages(std::move(record));
}

void TProjectToolchain::ClearDevice() {
  Map.Reset();
  Libraries.Clear();
}

// The front end gets a fresh instruction list with the rewriting optimizer and the generator
// of the project's family.
void TProjectToolchain::SelectFamily(const TProjectInfo& project) {
  Project = &project;
  FrontEnd.Reset();
  // The generator is detached before the old one is destroyed, so the front end never points at a
  // freed generator.
  FrontEnd.SetCodeGenerator(nullptr);
  Generator.reset();
  if (project.IsPic18()) Generator = std::make_unique<TP18CodeGen>();
  else Generator = std::make_unique<TP16CodeGen>();
  FrontEnd.SetCodeGenerator(Generator.get());
  FrontEnd.SetMir(std::make_unique<TMIRmachine>(std::make_unique<Toptimizer>()));
  FrontEnd.SetProject(&project);
  Libraries.Project = &project;
  Libraries.InstallFolder = project.AppDir;
  // The loader follows the project: its install folder and its family's library folder are set
  // again on every selection.
  Libraries.LibraryFolder = TProcessor::LibraryFolderFor(project.AppDir, project.DeviceName);
}

bool TProjectToolchain::LoadMemoryMap(const std::string& path, bool icdBuild) {
  if (!Map.LoadFromFile(path)) return false;
  // The ICD flag is set only when the map file was read.
  Map.SetIcdBuild(icdBuild);
  return true;
}

void TProjectToolchain::PrepareLoader(const TProjectInfo& project) {
  SelectFamily(project);
  Libraries.SetDevice(project.DeviceName);
  Libraries.SetLibraries(Map.Libraries);
  Libraries.OnProgress = Progress;
  // The loader's definition flag is ignored. With no CompileLibrarySource the lambda returns
  // false, and the loader treats that as a failed recompile.
  Libraries.OnCompile = [this](const std::string& source, int) {
    return CompileLibrarySource && CompileLibrarySource(source);
  };
}

// A unit that exists but cannot be read is skipped; the warning tells why its names are unknown.
void TProjectToolchain::ReportLoaderProblems() {
  for (const std::string& problem : Libraries.Problems()) Message(kUnreadableUnit, problem, "", mkWarning);
}

bool TProjectToolchain::LoadLibraries(const TProjectInfo& project) {
  PrepareLoader(project);
  // Only checks the units and recompiles nothing. The result is true when any unit met is stale or
  // missing.
  const bool stale = Libraries.CheckAndLoadAll() != 0;
  ReportLoaderProblems();
  return stale;
}

// Recompiles stale units, then loads them. The result is true only when no recompile failed.
bool TProjectToolchain::RefreshLibraries(const TProjectInfo& project) {
  PrepareLoader(project);
  Libraries.LoadAll();
  ReportLoaderProblems();
  // The compile's own errors name the lines; this names the unit the build could not make.
  for (const std::string& source : Libraries.FailedSources())
    Message(kUnitNotCompiled,
            "Library unit " + ExtractFileName(source) + " could not be compiled for " + project.DeviceName,
            ExtractFileName(source));
  return Libraries.FailedSources().empty();
}

void TProjectToolchain::SetIcdBuild(bool icd) {
  IcdBuild = icd;
  FrontEnd.SetIcdBuild(icd);
}

int TProjectToolchain::CompileUnit(const TUnitCompileRequest& request) {
  // The front end is reset on both sides of the compile, so no state of one unit carries over to
  // the next.
  FrontEnd.Reset();
  FrontEnd.SetOptimizationLevel(request.OptimizationLevel);
  FrontEnd.SetIcdBuild(IcdBuild);
  if (request.IsDefinition) FrontEnd.SetProgressSink(nullptr);
  FrontEnd.SetUnitName(request.UnitName);
  FrontEnd.SetText(request.Text);
  FrontEnd.SetErrorCount(0);
  FrontEnd.SetMirListingFile(WriteMirListing && !request.IsDefinition ? MIRListingFileName(request.SourcePath)
                                                                      : std::string());
  FrontEnd.Compile();
  // The count is read before the reset at 771 can clear it.
  const int errors = FrontEnd.ErrorCount();
  FrontEnd.Reset();
  if (request.IsDefinition) FrontEnd.SetProgressSink(Progress);
  return errors;
}

int TProjectToolchain::Link(const TProjectInfo& project, const std::vector<std::string>& units) {
  if (project.IsPic18() && !Map.HasAccessSplit()) {
    // Without it the bank pass would take every operand, the scratch registers too, as banked.
    Message(kNoAccessSplit,
            "The memory map of " + project.DeviceName +
                " gives no access bank (setaccessbanklow and setaccessbankhigh); nothing was linked",
            "");
    // This returns an error count of 1, and the linker is never started.
    return 1;
  }
  // Every link starts from a cleared linker and takes its inputs again, so nothing remains from an
  // earlier project or device.
  Linker.Clear();
  Linker.Project = &project;
  Linker.McuInfo = &Map;
  Linker.OnMessage = Messages;
  Linker.OnProgress = Progress;
  Linker.SetLinkConstants(FrontEnd.LibraryConstants());
  // This is false when the front end has no code generator.
  Linker.NoContextSave = FrontEnd.CodeGenerator() && FrontEnd.CodeGenerator()->NoContextSave;
  return Linker.Link(units);
}

int TProjectToolchain::WriteOutput(const TProjectInfo& project) {
  std::unique_ptr<Ttvl2hexVM> familyWriter;
  if (project.IsPic18())
    familyWriter = std::make_unique<Ttvl2hex18>(Linker);
  else
    familyWriter = std::make_unique<Ttvl2hex16>(Linker);
  // The writer reads the linker's result and reports through the linker, so ErrorCount covers
  // writer errors too.
  Ttvl2hexVM& writer = *familyWriter;
  writer.ConfigWords = ConfigValues;
  writer.UseEeprom = project.EepromUsed;
  if (project.EepromUsed) {
    std::string problem;
    if (!LoadEepromFile(project.EepromFileName(), writer.EepromData, problem)) {
      Linker.ReportError(0, 1, "", problem, "");
      return Linker.ErrorCount();
    }
    // The image has 256 bytes for every device; bytes past the chip's EEPROM would land on
    // addresses a programmer rejects or wraps.
    const size_t size = static_cast<size_t>(std::max<int32_t>(Map.EepromSize, 0));
    if (size < writer.EepromData.size()) {
      // Only bytes other than 0xFF count as dropped data; a tail that is all 0xFF is cut without a
      // warning.
      const bool dropped = std::any_of(writer.EepromData.begin() + static_cast<std::ptrdiff_t>(size),
                                       writer.EepromData.end(), [](uint8_t b) { return b != 0xFF; });
      writer.EepromData.resize(size);
      writer.UseEeprom = size > 0;
      if (dropped)
        Linker.ReportWarning(0, 1, "",
                             "EEPROM data past the " + std::to_string(size) + " bytes of " + project.DeviceName +
                                 " is not written",
                             "");
    }
  }
  writer.Generate();
  return Linker.ErrorCount();
}

void TProjectToolchain::WriteListing(const TProjectInfo& project) {
  TListExporter exporter;
  exporter.DbgPath = Linker.DbgPath();
  exporter.Project = &project;
  exporter.AsmEnabled = AsmInOutput;
  exporter.ListingEnabled = ListingInOutput;
  exporter.SourceLines = SourceLinesInOutput;
  // Without a listing name set in the project, the listing goes beside the .dbg file with the
  // extension ".lst".
  exporter.Export(project.LstFileName.empty() ? ChangeFileExt(exporter.DbgPath, ".lst") : project.LstFileName);
}

std::optional<TMemoryUsage> TProjectToolchain::MemoryUsage(const TProjectInfo& project) {
  TNewTVLFile records;
  // When the .dbg cannot be read, as before any link, there is no usage to report.
  if (records.LoadFromFile(Linker.DbgPath()) != 0) return std::nullopt;
  TMemoryUsage usage;
  usage.UsedRom = UsedRom(records, project.DeviceName);
  usage.UsedRam = UsedRam(records, project.DeviceName);
  // The sizes come from the memory map; the used amounts come from the linked records.
  usage.RomSize = Map.LastRomAddress();
  usage.RamSize = Map.RamSize();
  return usage;
}

}  // namespace dedavi
