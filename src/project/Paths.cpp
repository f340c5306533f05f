/*
 * Converts stored paths to "/" form, splits them into folder, name and extension, and finds names
 * on disk without regard to case. ResolvePath walks a path one component at a time and uses
 * MatchInDirectory, which takes the exact entry when it exists, else the first case-insensitive
 * match that readdir yields. FileExists, DirectoryExists, ReadFileText and WriteFileText all
 * resolve through it first. The split helpers accept both "/" and "\\" as separators, so they work
 * before and after ToLocalPath.
 */
#include "project/Paths.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "project/TextUtil.h"

namespace dedavi {

std::string ToLocalPath(std::string_view stored) {
  std::string r(stored);
  for (char& c : r)
    if (c == '\\') c = '/';
  return r;
}

bool IsAbsolutePath(std::string_view p) {
  // A leading separator counts as absolute, which also covers "\\server\x".
  if (!p.empty() && (p[0] == '/' || p[0] == '\\')) return true;
  // Only the first two characters are tested, so "C:" and "c:x" count as absolute too.
  return p.size() >= 2 && p[1] == ':' && ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

namespace {
size_t LastSeparator(std::string_view p) { return p.find_last_of("/\\"); }
}  // namespace

std::string ExtractFileName(std::string_view p) {
  size_t s = LastSeparator(p);
  return std::string(s == std::string_view::npos ? p : p.substr(s + 1));
}

std::string ExtractFileDir(std::string_view p) {
  size_t s = LastSeparator(p);
  if (s == std::string_view::npos) return "";
  // "/a" gives "/" rather than "", so the root folder stays a folder.
  if (s == 0) return "/";
  return std::string(p.substr(0, s));
}

std::string ExtractFilePath(std::string_view p) {
  size_t s = LastSeparator(p);
  // The separator is kept: "a/b/c.x" gives "a/b/", and a bare name gives "".
  return s == std::string_view::npos ? std::string() : std::string(p.substr(0, s + 1));
}

std::string ExtractFileExt(std::string_view p) {
  std::string name = ExtractFileName(p);
  // The dot is searched in the name only, so "a.b/c" has no extension, and "c.tar.gz" gives ".gz".
  size_t d = name.rfind('.');
  return d == std::string::npos ? std::string() : name.substr(d);
}

std::string ChangeFileExt(std::string_view p, std::string_view ext) {
  size_t s = LastSeparator(p);
  size_t d = p.rfind('.');
  std::string base(p);
  // A dot counts only after the last separator: "a.b/c" with ".x" gives "a.b/c.x".
  if (d != std::string_view::npos && (s == std::string_view::npos || d > s)) base = std::string(p.substr(0, d));
  return base + std::string(ext);
}

std::string FileNameWithoutExt(std::string_view p) { return ChangeFileExt(ExtractFileName(p), ""); }

std::string IncludeTrailingSlash(std::string_view dir) {
  std::string r(dir);
  // An empty folder gives "/", the root, so callers that mean the current folder test for empty
  // before calling this.
  if (r.empty() || (r.back() != '/' && r.back() != '\\')) r += '/';
  return r;
}

bool StaysInsideFolder(std::string_view relative) {
  std::string p = ToLocalPath(relative);
  if (IsAbsolutePath(p)) return false;
  int depth = 0;
  // The bound is "<=" so that the part after the last "/" is read; a trailing "/" yields an empty
  // part, which is skipped. For "src/../a.c" the depth runs 1, 0, 1 and the result is true, while
  // "../a.c" drops to -1 at once and gives false.
  for (size_t i = 0; i <= p.size();) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string_view part = std::string_view(p).substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (--depth < 0) return false;
    } else {
      ++depth;
    }
  }
  return true;
}

std::string ExcludeTrailingSlash(std::string_view dir) {
  std::string r(dir);
  while (r.size() > 1 && (r.back() == '/' || r.back() == '\\')) r.pop_back();
  return r;
}

namespace {
bool Exists(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0;
}

// The entry of `dir` named `name` without regard to case; the exact name when it exists.
std::string MatchInDirectory(const std::string& dir, const std::string& name) {
  std::string exact = dir.empty() ? name : IncludeTrailingSlash(dir) + name;
  // Trying the exact name first skips the folder scan and wins over entries that differ from it
  // only in case.
  if (Exists(exact)) return exact;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return "";
  std::string found;
  // The first match in readdir order wins, and that order depends on the file system.
  while (dirent* e = ::readdir(d)) {
    if (SameText(e->d_name, name)) {
      found = dir.empty() ? std::string(e->d_name) : IncludeTrailingSlash(dir) + e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}
}  // namespace

std::string ResolvePath(std::string_view path) {
  std::string p = ToLocalPath(path);
  if (p.empty()) return "";
  // A path that exists as written skips the walk through its components.
  if (Exists(p)) return p;
  std::string current = p[0] == '/' ? "/" : "";
  size_t i = p[0] == '/' ? 1 : 0;
  while (i <= p.size()) {
    size_t j = p.find('/', i);
    if (j == std::string::npos) j = p.size();
    std::string part = p.substr(i, j - i);
    i = j + 1;
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      // ".." is added without a lookup, so "../Src" goes from ".." to matching "Src" inside "..".
      current = current.empty() ? ".." : IncludeTrailingSlash(current) + "..";
      continue;
    }
    std::string next = MatchInDirectory(current, part);
    // A single missing component makes the whole result empty.
    if (next.empty()) return "";
    current = next;
  }
  return current;
}

bool FileExists(std::string_view path) {
  std::string r = ResolvePath(path);
  struct stat st;
  return !r.empty() && ::stat(r.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path) {
  std::string r = ResolvePath(path);
  struct stat st;
  return !r.empty() && ::stat(r.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool ReadFileText(std::string_view path, std::string& out) {
  std::string r = ResolvePath(path);
  if (r.empty()) return false;
  std::ifstream in(r, std::ios::binary);
  if (!in) return false;
  std::ostringstream ss;
  ss << in.rdbuf();
  // Only bad() counts as failure, so an empty file reads as true with an empty out.
  if (in.bad()) return false;
  out = ss.str();
  return true;
}

bool WriteFileText(std::string_view path, std::string_view data) {
  std::string target = ResolvePath(path);
  // A file that does not exist yet is created under the given name with backslashes turned into
  // "/", while an existing file whose case differs is overwritten under the name it already has.
  if (target.empty()) target = ToLocalPath(path);
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  if (!out) return false;
  out.write(data.data(), static_cast<std::streamsize>(data.size()));
  out.close();
  // Errors that appear while close flushes the data are caught here.
  return !out.fail();
}

std::string PrivateTempName(std::string_view target) {
  static std::atomic<unsigned> counter{0};
  // The process id and an atomic counter that each call increases make every name distinct, for
  // example "out.i" becomes "out.i.<pid>-0.part" on the first call.
  return std::string(target) + "." + std::to_string(getpid()) + "-" + std::to_string(counter++) + ".part";
}

}  // namespace dedavi
