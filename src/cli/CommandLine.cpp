/*
 * Keeps one TUsageFormatter per top-level command, and its subcommands share it; the formatter
 * maps each CLI::App to its full name and its usage line. MakeCommand creates the formatter and
 * AddSubcommand registers each subcommand in it. CommandUsageError and the help path find an app's
 * text through TextOf. ParseCommand turns CLI11's help request and parse errors into printed text
 * and an exit status, both aimed at the innermost subcommand the words reached.
 */
#include "cli/CommandLine.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace dedavi {
namespace {

// CLI11's help with our usage lines in place of the generated "Usage: ... [OPTIONS]".
struct TCommandText {
  std::string Name;   // "dedavic devices import"
  std::string Usage;  // "dedavic devices import [--out DIR] ... DEVICE..."
};

class TUsageFormatter : public CLI::Formatter {
 public:
  // Keyed by the app's address, so each entry is only good while that CLI::App lives.
  std::map<const CLI::App*, TCommandText> Commands;

  std::string make_usage(const CLI::App* app, std::string name) const override {
    auto it = Commands.find(app);
    // An app that was never registered falls back to CLI11's own generated usage line.
    return it == Commands.end() ? CLI::Formatter::make_usage(app, name) : "usage: " + it->second.Usage + "\n";
  }
};

TUsageFormatter& FormatterOf(const CLI::App& app) {
  // Assumes the app's formatter is the TUsageFormatter that MakeCommand installed, either on the
  // app itself or inherited from its parent.
  return *static_cast<TUsageFormatter*>(app.get_formatter().get());
}

// The subcommand the words reached, or the command itself.
const CLI::App& Innermost(const CLI::App& command) {
  // get_subcommands() lists only the subcommands CLI11 parsed. The recursion follows the first of
  // them down to the deepest one, and returns the command itself when none was parsed.
  for (const CLI::App* sub : command.get_subcommands()) return Innermost(*sub);
  return command;
}

TCommandText TextOf(const CLI::App& app) {
  const auto& commands = FormatterOf(app).Commands;
  auto it = commands.find(&app);
  // Without an entry, both the name and the usage fall back to the bare program name.
  return it == commands.end() ? TCommandText{"dedavic", "dedavic"} : it->second;
}

}  // namespace

std::unique_ptr<CLI::App> MakeCommand(const std::string& name, const std::string& description,
                                      const std::string& usage) {
  auto app = std::make_unique<CLI::App>(description, "dedavic " + name);
  auto formatter = std::make_shared<TUsageFormatter>();
  // The top-level command registers itself, so TextOf finds a name for it that subcommands can
  // extend.
  formatter->Commands[app.get()] = {"dedavic " + name, usage};
  app->formatter(formatter);
  app->set_help_flag("-h,--help", "show this text");
  return app;
}

CLI::App* AddSubcommand(CLI::App& parent, const std::string& name, const std::string& description,
                        const std::string& usage) {
  CLI::App* sub = parent.add_subcommand(name, description);  // shares the parent's formatter
  // The full name builds on the parent's: "dedavic devices" plus " import" gives "dedavic devices
  // import", which ends up in the "--help shows more" hint.
  FormatterOf(parent).Commands[sub] = {TextOf(parent).Name + " " + name, usage};
  return sub;
}

std::optional<int> ParseCommand(CLI::App& command, std::vector<std::string> words) {
  std::reverse(words.begin(), words.end());  // CLI11 takes the words last first
  try {
    command.parse(words);
  } catch (const CLI::CallForHelp&) {
    const CLI::App& asked = Innermost(command);
    std::fputs(asked.help().c_str(), stdout);
    // Help was asked for: it prints the innermost parsed command's help on stdout and reports
    // status 0.
    return kSuccess;
  } catch (const CLI::ParseError& e) {
    // Any other parse failure is reported against the innermost command, so the usage line shown
    // belongs to the subcommand the user typed.
    return CommandUsageError(Innermost(command), e.what());
  }
  return std::nullopt;
}

int CommandUsageError(const CLI::App& command, const std::string& why) {
  const TCommandText text = TextOf(command);
  std::fprintf(stderr, "dedavic: %s\nusage: %s\n\"%s --help\" shows more\n", why.c_str(), text.Usage.c_str(),
               text.Name.c_str());
  return kUsageError;
}

}  // namespace dedavi
