/*
 * Runs an external program and waits for it. RunChildProcess finds the program on PATH and spawns
 * it with stdin from /dev/null, stdout into a file or /dev/null, and stderr either discarded or
 * joined to stdout. The child gets its own process group and the caller's extra environment
 * entries. The parent polls for the end with growing pauses, runs the waiting hook, and kills the
 * group when the deadline passes. The result is an exit code, a signal, a timeout, or error text
 * when spawning was impossible.
 */
#include "project/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>

extern char** environ;

namespace dedavi {
namespace {

// "PATH=/bin" gives "PATH"; an entry without '=' is its own name.
std::string EnvName(const std::string& entry) { return entry.substr(0, entry.find('=')); }

// Drops each inherited entry whose name an extra entry has, then appends the extra entries in
// their order: an extra "LANG=C" replaces the inherited LANG.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string entry(*e);
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || EnvName(x) == EnvName(entry);
    if (!replaced) env.push_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

// The pointers point into strings, so they stay valid only while that vector is alive and
// unchanged; the final null ends the list for posix_spawn.
std::vector<char*> CPointers(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

// posix_spawn's attribute and action objects, released on every path.
struct TSpawnSetup {
  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attr;
  TSpawnSetup() {
    posix_spawn_file_actions_init(&Actions);
    posix_spawnattr_init(&Attr);
  }
  ~TSpawnSetup() {
    posix_spawn_file_actions_destroy(&Actions);
    posix_spawnattr_destroy(&Attr);
  }
};

}  // namespace

bool IsExecutableFile(const std::string& path) {
  struct stat st {};
  // A regular file that this process may execute; directories are excluded even when searchable.
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

std::string FindOnPath(const std::string& name) {
  // A name containing '/' is checked as given and never searched.
  if (name.find('/') != std::string::npos) return IsExecutableFile(name) ? name : "";
  const char* path = std::getenv("PATH");
  std::string dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  // Using <= also checks the empty entry after a trailing colon; empty entries mean the current
  // folder, so "/bin:" tries "/bin" and then ".".
  while (start <= dirs.size()) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    std::string dir = dirs.substr(start, end - start);
    if (dir.empty()) dir = ".";
    std::string candidate = dir + "/" + name;
    if (IsExecutableFile(candidate)) return candidate;
    start = end + 1;
  }
  return "";
}

TChildResult RunChildProcess(const std::vector<std::string>& argv, const TChildProcessOptions& options) {
  TChildResult result;
  if (argv.empty()) {
    result.Error = "no program given";
    return result;
  }
  std::string program = FindOnPath(argv[0]);
  if (program.empty()) {
    result.Error = "program \"" + argv[0] + "\" not found";
    return result;
  }

  TSpawnSetup setup;
  std::string output = options.OutputFile.empty() ? std::string("/dev/null") : options.OutputFile;
  posix_spawn_file_actions_addopen(&setup.Actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Stdout is opened before stderr is duplicated onto it, so stderr follows it into the same file.
  posix_spawn_file_actions_addopen(&setup.Actions, STDOUT_FILENO, output.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (options.DiscardErrors)
    posix_spawn_file_actions_addopen(&setup.Actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  else
    posix_spawn_file_actions_adddup2(&setup.Actions, STDOUT_FILENO, STDERR_FILENO);
  // The folder change happens only in the child.
  if (!options.WorkingDir.empty()) posix_spawn_file_actions_addchdir_np(&setup.Actions, options.WorkingDir.c_str());
  // A process group of its own, so a timeout also ends whatever the program started.
  posix_spawnattr_setflags(&setup.Attr, POSIX_SPAWN_SETPGROUP);
  // A group id of 0 makes the child's pid its group id, so kill(-pid) below reaches the whole
  // group.
  posix_spawnattr_setpgroup(&setup.Attr, 0);

  // Copied because CPointers needs writable strings.
  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(options.ExtraEnvironment);
  std::vector<char*> cargs = CPointers(args);
  std::vector<char*> cenv = CPointers(env);
  pid_t pid = 0;
  // posix_spawn returns its error number rather than setting errno.
  int rc = posix_spawn(&pid, program.c_str(), &setup.Actions, &setup.Attr, cargs.data(), cenv.data());
  if (rc != 0) {
    result.Error = std::strerror(rc);
    return result;
  }

  auto deadline = std::chrono::steady_clock::now() + options.Timeout;
  // Pauses double while under 20 ms: 1, 2, 4, 8, 16, then 32 ms for every later poll.
  auto pause = std::chrono::milliseconds(1);
  for (;;) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      if (WIFSIGNALED(status)) {
        result.Status = TChildStatus::Signalled;
        result.Signal = WTERMSIG(status);
      } else {
        result.Status = TChildStatus::Exited;
        result.ExitCode = WEXITSTATUS(status);
      }
      return result;
    }
    // A result of 0 means the child is still running; an error other than an interrupted call ends
    // the wait with exit code -1.
    if (done < 0 && errno != EINTR) {
      result.Status = TChildStatus::Exited;
      result.ExitCode = -1;
      return result;
    }
    if (std::chrono::steady_clock::now() >= deadline) {
      // Both the group and the child itself are killed, and the child is then reaped so no zombie
      // remains; interrupted waits are retried.
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      result.Status = TChildStatus::TimedOut;
      return result;
    }
    if (options.WhileWaiting) options.WhileWaiting();
    std::this_thread::sleep_for(pause);
    if (pause < std::chrono::milliseconds(20)) pause *= 2;
  }
}

}  // namespace dedavi
