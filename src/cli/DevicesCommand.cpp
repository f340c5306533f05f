#include "cli/DevicesCommand.h"

#include <cstdio>

#include "link/DeviceImporter.h"
#include "project/Paths.h"
#include "project/ProgramFolder.h"

namespace dedavi {
namespace {

const char kDevicesUsage[] =
    "usage: dedavic devices import [--out DIR] [--gputils DIR] [--verbose] DEVICE...\n"
    "       dedavic devices import --all [--out DIR] [--gputils DIR] [--verbose]\n"
    "       dedavic devices list [--gputils DIR]\n"
    "\n"
    "Writes Defs/<DEVICE>.c and Defs/<DEVICE>.tlk for 14-bit core PIC devices from the device\n"
    "facts of gputils (gpasm on the PATH, headers and linker scripts under DIR, by default\n"
    "/usr/share/gputils). --all takes every PIC10, PIC12 and PIC16 device of the classic\n"
    "14-bit core (35 instructions); list shows them. --out names the folder to write (by default\n"
    "the program folder's Defs); --verbose prints the choices made for each device.\n";

int DevicesUsageError(const std::string& why) {
  std::fprintf(stderr, "dedavic: %s\n%s", why.c_str(), kDevicesUsage);
  return 2;
}

}  // namespace

int RunDevicesCommand(const std::vector<std::string>& args) {
  if (args.empty()) return DevicesUsageError("devices needs a subcommand");
  const std::string& sub = args[0];
  if (sub == "--help" || sub == "help") {
    std::fputs(kDevicesUsage, stdout);
    return 0;
  }
  if (sub != "import" && sub != "list")
    return DevicesUsageError("unknown subcommand '" + sub + "'");

  TGputilsLocation where;
  std::string out = ProgramFolder() + "Defs/";
  bool all = false, verbose = false;
  std::vector<std::string> devices;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--out" || arg == "--gputils") {
      if (i + 1 >= args.size()) return DevicesUsageError(arg + " needs a folder");
      const std::string& value = args[++i];
      if (arg == "--out") {
        out = value;
      } else {
        where.HeaderDir = IncludeTrailingSlash(value) + "header/";
        where.LinkerDir = IncludeTrailingSlash(value) + "lkr/";
      }
    } else if (arg == "--all") {
      all = true;
    } else if (arg == "--verbose" || arg == "-v") {
      verbose = true;
    } else if (!arg.empty() && arg[0] == '-') {
      return DevicesUsageError("unknown option '" + arg + "'");
    } else {
      devices.push_back(arg);
    }
  }
  if (sub == "import" && all == !devices.empty())
    return DevicesUsageError("import takes either device names or --all");

  TDeviceImporter importer(where);
  std::string error;
  if (!importer.LoadCatalogue(error)) {
    std::fprintf(stderr, "dedavic: %s\n", error.c_str());
    return 1;
  }
  if (sub == "list") {
    for (const std::string& name : importer.ClassicMidRange()) std::printf("%s\n", name.c_str());
    return 0;
  }
  if (all) devices = importer.ClassicMidRange();
  if (!DirectoryExists(out)) {
    std::fprintf(stderr, "dedavic: the folder %s does not exist\n", out.c_str());
    return 1;
  }
  int failed = 0;
  for (const std::string& name : devices) {
    TImportedDevice device;
    if (!importer.Import(name, device, error) ||
        !TDeviceImporter::WriteFiles(device, out, error)) {
      std::fprintf(stderr, "dedavic: %s\n", error.c_str());
      ++failed;
      continue;
    }
    std::printf("%s: wrote %s.c and %s.tlk", device.Name.c_str(), device.Name.c_str(),
                device.Name.c_str());
    if (!verbose && !device.Notes.empty()) std::printf(" (%zu notes)", device.Notes.size());
    std::printf("\n");
    if (verbose)
      for (const std::string& note : device.Notes) std::printf("  %s\n", note.c_str());
  }
  if (failed) std::fprintf(stderr, "dedavic: %d of %zu devices failed\n", failed, devices.size());
  return failed ? 1 : 0;
}

}  // namespace dedavi
