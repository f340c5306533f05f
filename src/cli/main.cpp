// dedavic: the command-line driver. Same core as the IDE, for scripts and tests.

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {
const char kUsage[] =
    "usage: dedavic <command> [options]\n"
    "\n"
    "commands:\n"
    "  new PATH.raz --device NAME --clock MHZ   create a project (and its main source file)\n"
    "  build PATH.raz [--icd]                   build a project and print its messages\n"
    "  --help                                   show this text\n";
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  std::fprintf(stderr, "dedavic: unknown command '%s'\n%s", args[0].c_str(), kUsage);
  return 2;
}
