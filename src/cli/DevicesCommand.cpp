/*
 * Implements "devices import" and "devices list". It parses the words with the shared CLI11
 * conventions and then loads gputils' catalogue through TDeviceImporter. "list" prints the
 * catalogue's device names. "import" writes each named device's files, or every device's with
 * --all, then the family entries of the debugger's database. A failing device is reported and
 * skipped, so the rest are still written, and any failure makes the status 1.
 */
#include "cli/DevicesCommand.h"

#include <cstdio>

#include "cli/CommandLine.h"
#include "icd/DeviceEntryBuilder.h"
#include "link/DeviceImporter.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"

namespace dedavi {

int RunDevicesCommand(const std::vector<std::string>& args) {
  // The output folder defaults to Defs/ under the program folder; --out replaces it as a whole.
  std::string out = ProgramFolder() + "Defs/";
  std::string gputils;
  bool all = false, verbose = false;
  std::vector<std::string> devices;

  auto command = MakeCommand("devices", "Device definitions from the device facts of gputils.",
                             "dedavic devices import|list [options]");
  // Exactly one of import or list must be given; with none, CLI11 raises a parse error, which
  // comes back as status 2.
  command->require_subcommand(1);
  command->footer(
      "Writes Defs/<DEVICE>.c and Defs/<DEVICE>.tlk for PIC devices, and their entries in the\n"
      "debugger's device database Defs/PIC-16F.DEF and PIC-18F.DEF (rewritten whole with --all),\n"
      "from the device facts of gputils (gpasm on the PATH, headers and linker scripts under DIR,\n"
      "by default /usr/share/gputils). --all takes every PIC10, PIC12 and PIC16 device of the\n"
      "classic 14-bit core (35 instructions) and every PIC18 device; list shows them.");
  CLI::App* import = AddSubcommand(*command, "import", "write the definition and memory map of devices",
                                   "dedavic devices import [--out DIR] [--gputils DIR] [--verbose] DEVICE... | --all");
  import->add_option("devices", devices, "device names (P16F877A, 16f877a, PIC18F452)")->type_name("DEVICE...");
  import->add_flag("--all", all, "every device that list shows");
  import->add_option("--out", out, "the folder to write (by default the program folder's Defs)")->type_name("DIR");
  import->add_option("--gputils", gputils, "where gputils' header/ and lkr/ folders are")->type_name("DIR");
  import->add_flag("-v,--verbose", verbose, "print the choices made for each device");
  CLI::App* list = AddSubcommand(*command, "list", "the devices import --all writes", "dedavic devices list [--gputils DIR]");
  list->add_option("--gputils", gputils, "where gputils' header/ and lkr/ folders are")->type_name("DIR");
  // An unknown first word is caught here, before CLI11, so the message names it as a subcommand
  // and shows the devices usage line. Words starting with "-" are still left to CLI11, for
  // instance --help.
  if (!args.empty() && !args[0].starts_with("-") && args[0] != "import" && args[0] != "list")
    return CommandUsageError(*command, "unknown subcommand '" + args[0] + "'");
  if (std::optional<int> status = ParseCommand(*command, args)) return *status;
  // Rejects both cases at once: "--all P16F877A" makes all true and the list non-empty, while no
  // names and no --all make both false; either way the two sides are equal.
  if (import->parsed() && all == !devices.empty())
    return CommandUsageError(*import, "import takes either device names or --all");

  TGputilsLocation where;
  // Without --gputils, TDeviceImporter keeps TGputilsLocation's own folders.
  if (!gputils.empty()) {
    where.HeaderDir = IncludeTrailingSlash(gputils) + "header/";
    where.LinkerDir = IncludeTrailingSlash(gputils) + "lkr/";
  }
  TDeviceImporter importer(where);
  std::string error;
  // The catalogue is needed by both subcommands, so it is loaded before they split.
  if (!importer.LoadCatalogue(error)) {
    std::fprintf(stderr, "dedavic: %s\n", error.c_str());
    return kFailed;
  }
  if (list->parsed()) {
    for (const std::string& name : importer.AllDevices()) std::printf("%s\n", name.c_str());
    return kSuccess;
  }
  // --all replaces the (empty) name list with every device in the catalogue.
  if (all) devices = importer.AllDevices();
  // The folder is checked once before any device is written, rather than letting every device fail
  // on it.
  if (!DirectoryExists(out)) {
    std::fprintf(stderr, "dedavic: the folder %s does not exist\n", out.c_str());
    return kFailed;
  }
  int failed = 0;
  for (const std::string& name : devices) {
    TImportedDevice device;
    // Short-circuits: files are written only when the import succeeded, and either failure leaves
    // its reason in error.
    if (!importer.Import(name, device, error) ||
        !TDeviceImporter::WriteFiles(device, out, error)) {
      std::fprintf(stderr, "dedavic: %s\n", error.c_str());
      ++failed;
      continue;
    }
    std::printf("%s: wrote %s.c and %s.tlk", device.Name.c_str(), device.Name.c_str(),
                device.Name.c_str());
    // Without --verbose only the count of notes is shown, for example " (3 notes)"; with it each
    // note gets its own indented line.
    if (!verbose && !device.Notes.empty()) std::printf(" (%zu notes)", device.Notes.size());
    std::printf("\n");
    if (verbose)
      for (const std::string& note : device.Notes) std::printf("  %s\n", note.c_str());
  }
  std::vector<std::string> problems;
  // Runs even when some devices failed, with the full device list and the --all flag, which
  // decides whether the family files are rewritten whole. Problems found here are printed but do
  // not change the status; only a false return counts as a failure.
  if (!WriteDeviceFamilies(importer, where, devices, out, all, problems, error)) {
    std::fprintf(stderr, "dedavic: %s\n", error.c_str());
    ++failed;
  }
  for (const std::string& problem : problems) std::fprintf(stderr, "dedavic: %s\n", problem.c_str());
  // For example, "2 of 40 devices failed"; any failure gives status 1.
  if (failed) std::fprintf(stderr, "dedavic: %d of %zu devices failed\n", failed, devices.size());
  return failed ? kFailed : kSuccess;
}

}  // namespace dedavi
