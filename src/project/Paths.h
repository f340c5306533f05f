#pragma once
// File-name helpers. Paths use "/"; names stored by the Windows original (backslashes, drive
// letters) are converted on the way in. File names compare without regard to case, so lookups on
// disk go through ResolvePath, which finds a file whatever the case of its stored name.

#include <string>
#include <string_view>

namespace dedavi {

// Backslashes become "/"; everything else is kept (a drive letter simply names no folder here).
std::string ToLocalPath(std::string_view stored);

// True for "/x", and for Windows forms "C:\x", "C:/x" and "\\server\x".
bool IsAbsolutePath(std::string_view path);

std::string ExtractFileName(std::string_view path);       // "a/b/c.x" -> "c.x"
std::string ExtractFileDir(std::string_view path);        // "a/b/c.x" -> "a/b" ("" when none)
std::string ExtractFilePath(std::string_view path);       // "a/b/c.x" -> "a/b/"
std::string ExtractFileExt(std::string_view path);        // "a/b/c.x" -> ".x"
std::string ChangeFileExt(std::string_view path, std::string_view ext);  // ext with its "."
std::string FileNameWithoutExt(std::string_view path);    // "a/b/c.x" -> "c"
std::string IncludeTrailingSlash(std::string_view dir);
// A relative path that stays inside the folder it is taken from: no ".." climbs above it
// ("src/a.c" and "src/../a.c" do, "../a.c" does not). False for an absolute path.
bool StaysInsideFolder(std::string_view relative);
std::string ExcludeTrailingSlash(std::string_view dir);

// The existing file or folder whose name matches `path` without regard to case, component by
// component (the exact name wins when it exists); empty when there is none. Backslashes in
// `path` are read as separators.
std::string ResolvePath(std::string_view path);

bool FileExists(std::string_view path);       // a regular file, name compared without case
bool DirectoryExists(std::string_view path);  // likewise for a folder

// Whole-file reads and writes of 8-bit text or bytes. Read returns false when the file cannot
// be read; Write replaces the file and returns false on any failure.
bool ReadFileText(std::string_view path, std::string& out);
bool WriteFileText(std::string_view path, std::string_view data);

// A name beside `target` that no other process or thread uses, for writing a file whole and
// renaming it over the target: builds sharing a library folder never see each other's halves.
std::string PrivateTempName(std::string_view target);

}  // namespace dedavi
