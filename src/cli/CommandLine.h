#pragma once
// The commands' parsers (CLI11) with this program's conventions: each command shows its own
// "usage: dedavic ..." line, answers --help on stdout with status 0, and reports words it cannot
// use on stderr with status 2.

#include <CLI/CLI.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dedavi {

inline constexpr int kSuccess = 0;
inline constexpr int kFailed = 1;
inline constexpr int kUsageError = 2;

// A command such as "new"; `usage` is its line without "usage: " ("dedavic new PATH.raz ...").
std::unique_ptr<CLI::App> MakeCommand(const std::string& name, const std::string& description,
                                      const std::string& usage);
// A subcommand of `parent` ("devices import") with its own usage line.
CLI::App* AddSubcommand(CLI::App& parent, const std::string& name, const std::string& description,
                        const std::string& usage);

// Parses the words after the command's name. Nothing when the command is to run; otherwise the
// exit status, with the help or the reason already printed.
std::optional<int> ParseCommand(CLI::App& command, std::vector<std::string> words);

// A usage error of a command whose words parsed: the reason, the command's usage line; status 2.
int CommandUsageError(const CLI::App& command, const std::string& why);

}  // namespace dedavi
