#pragma once
// A forked child process for tests that need a real second process: the child runs a body and
// exits with its result; two pipes let parent and child tell each other that they reached a point.
// The destructor kills a child that is still running and reaps it.

#include <sys/types.h>

#include <functional>

namespace kestrin::testing {

class ChildProcess {
 public:
  // Forks at once; the child runs body(*this) and _exits with its result (never returns).
  explicit ChildProcess(const std::function<int(ChildProcess&)>& body);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }

  // Child side: tell the parent a byte; wait for the parent's go-ahead.
  void Tell(char byte = 'y');
  bool WaitForGo();

  // Parent side: wait for the child's byte (0 when the child ended without telling); let it go on.
  char Heard();
  void Go();

  // Parent side: kill with SIGKILL and reap; reap and return the exit code (-1 unless exited).
  void Kill();
  int Wait();

 private:
  pid_t pid_ = -1;
  int toParent_[2] = {-1, -1};
  int toChild_[2] = {-1, -1};
  bool reaped_ = false;
  int status_ = 0;
};

}  // namespace kestrin::testing
