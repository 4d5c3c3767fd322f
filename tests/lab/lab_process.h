#pragma once
// Processes that the test network starts: one-shot commands whose output a test reads, services
// that run in the background until the network is torn down, and work done on a thread that has
// joined one of the network's namespaces.

#include <sys/types.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace kestrin::lab {

struct CommandResult {
  int exitCode = -1;   // -1: the command could not be started or was killed by a signal
  std::string output;  // standard output and standard error together
};

// Runs argv[0] (searched on PATH) with its arguments, never through a shell, feeding `input` on
// its standard input. `environment` entries ("NAME=value") are added to the inherited ones.
CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input = {},
                         const std::vector<std::string>& environment = {});

// Starts argv[0] (searched on PATH) with stdin and both outputs on the given descriptors (-1
// leaves one inherited), default signal handling, and in a process group of its own when
// `ownGroup` is set. Returns the pid, or -1 with the reason in `error`.
pid_t SpawnProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, int stdinFd, int outFd,
                   bool ownGroup, std::string* error);

// Starts argv in the background with its output appended to `logPath` ("" for /dev/null).
// Returns the child's pid, or -1 with the reason in `error`.
pid_t SpawnBackground(const std::vector<std::string>& argv, const std::string& logPath,
                      const std::vector<std::string>& environment, std::string* error);

// Ends a child started by SpawnBackground: SIGTERM, up to `graceMs` to exit, then SIGKILL; the
// child is reaped in every case.
void StopProcess(pid_t pid, int graceMs = 2000);

// True while the child is still running (it is reaped when it has ended).
bool ProcessRunning(pid_t pid);

// Runs `work` on a thread of its own that has joined the network namespace at
// /run/netns/<name>; the calling thread stays where it is. Sockets made by `work` belong to that
// namespace for their whole life. Returns false with the reason in `error` when the namespace
// cannot be joined (then `work` does not run).
bool RunInNamespace(const std::string& name, const std::function<void()>& work, std::string* error);

// Writes `value` to /proc/sys/<key with dots as slashes> as seen from the network namespace
// `name` ("" for the caller's own). Returns false with the reason in `error`.
bool WriteSysctl(const std::string& name, const std::string& key, const std::string& value,
                 std::string* error);

// Reads a sysctl of the caller's own namespace; "" when it does not exist.
std::string ReadSysctl(const std::string& key);

}  // namespace kestrin::lab
