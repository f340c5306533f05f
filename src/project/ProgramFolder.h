#pragma once
// Where the program's installation data lives (Defs/, Uses/p16/, Uses/p18/, include/, default
// settings), and where the files the program writes at run time go.

#include <string>

namespace dedavi {

// The program folder, with a trailing "/": $DEDAVI_HOME when set; else the executable's own
// folder when it holds "Defs"; else <executable>/../share/dedavi/ (an installed copy).
std::string ProgramFolder();

// A folder the user can write (settings, "cpp.err", scratch files), with a trailing "/":
// $DEDAVI_USER_DIR when set, else $XDG_CONFIG_HOME/dedavi/, else ~/.config/dedavi/.
// Created on first use; an installed program folder may be read-only.
std::string UserFolder();

// A settings file by name: the user's copy when it exists, else the program folder's default.
std::string SettingsFileForReading(const std::string& name);
// The user's copy of a settings file, for writing.
std::string SettingsFileForWriting(const std::string& name);

}  // namespace dedavi
