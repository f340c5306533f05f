/*
 * Finds the folder that holds the installation data and the folder the user can write, using
 * environment variables and the executable's location, and chooses between them for settings
 * files. An empty environment variable counts as unset.
 */
#include "project/ProgramFolder.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "project/Paths.h"

namespace dedavi {
namespace {
std::string ExecutableFolder() {
  std::error_code ec;
  // On Linux, /proc/self/exe links to the running executable; when it cannot be read, the current
  // folder "./" is used.
  auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "./";
  return IncludeTrailingSlash(exe.parent_path().string());
}

std::string FromEnv(const char* name) {
  const char* v = std::getenv(name);
  return v && *v ? std::string(v) : std::string();
}
}  // namespace

std::string ProgramFolder() {
  std::string env = FromEnv("DEDAVI_HOME");
  if (!env.empty()) return IncludeTrailingSlash(env);
  std::string exe = ExecutableFolder();
  // A "Defs" folder beside the executable marks a copy that runs from its own folder.
  if (DirectoryExists(exe + "Defs")) return exe;
  std::error_code ec;
  // "../" is folded away, so "/usr/bin/" gives "/usr/share/dedavi".
  auto installed = std::filesystem::weakly_canonical(exe + "../share/dedavi", ec);
  if (!ec && DirectoryExists(installed.string())) return IncludeTrailingSlash(installed.string());
  return exe;
}

std::string UserFolder() {
  std::string dir = FromEnv("DEDAVI_USER_DIR");
  if (dir.empty()) {
    std::string xdg = FromEnv("XDG_CONFIG_HOME");
    if (!xdg.empty()) {
      dir = IncludeTrailingSlash(xdg) + "dedavi";
    } else {
      std::string home = FromEnv("HOME");
      // Without HOME, the folder becomes "/tmp/.config/dedavi".
      dir = (home.empty() ? std::string("/tmp") : home) + "/.config/dedavi";
    }
  }
  std::error_code ec;
  // Errors are ignored, and the folder is returned whether or not it could be made; each call
  // tries again.
  std::filesystem::create_directories(dir, ec);
  return IncludeTrailingSlash(dir);
}

std::string SettingsFileForReading(const std::string& name) {
  std::string user = UserFolder() + name;
  // The program folder's default is returned even when it does not exist.
  if (FileExists(user)) return user;
  return ProgramFolder() + name;
}

std::string SettingsFileForWriting(const std::string& name) { return UserFolder() + name; }

}  // namespace dedavi
