#pragma once
// Starting another program with an argument vector (never through a shell) and learning when it
// ends. The child starts with default signal handling and an empty signal mask, whatever the
// caller's threads have blocked, and inherits the caller's environment unless told otherwise.

#include <sys/types.h>

#include <string>
#include <vector>

namespace kestrin::platform {

struct SpawnOptions {
  bool searchPath = false;  // look argv[0] up in $PATH when it holds no '/'
  bool newSession = false;  // detach: a session of its own, outside the caller's terminal
  bool nullStdio = true;    // stdin, stdout and stderr on /dev/null
  // When not -1: stdin and stdout on this descriptor (one end of a socket pair), stderr on
  // /dev/null; nullStdio is then ignored.
  int stdioFd = -1;
  // When not -1 (and stdioFd is -1): stderr on this descriptor (a pipe the caller reads), stdin
  // and stdout on /dev/null; nullStdio is then ignored.
  int stderrFd = -1;
  bool emptyEnvironment = false;  // the child gets no environment at all
};

// The path of a program named `name` in the folder of this process's own program, or "" when
// that folder cannot be learnt. Whether the program is there is for the caller to check.
std::string ProgramBesideSelf(const std::string& name);

// Starts argv[0] with the arguments argv. Returns 0 with the child's id in `pid`, or the Windows
// error of the start (2 when the program does not exist, 5 when it may not be run).
uint32_t ProcessSpawn(const std::vector<std::string>& argv, const SpawnOptions& options,
                      pid_t& pid);

// Reaps the child when it has ended: returns true with its exit status (128 + the signal's number
// when a signal ended it), false while it runs. A pid that is no child of ours counts as ended
// with status -1.
bool ProcessEnded(pid_t pid, int& exitStatus);

// Waits for the child to end and reaps it; returns its status as ProcessEnded does.
int ProcessWait(pid_t pid);

}  // namespace kestrin::platform
