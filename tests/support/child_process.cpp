#include "tests/support/child_process.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

namespace kestrin::testing {

ChildProcess::ChildProcess(const std::function<int(ChildProcess&)>& body) {
  if (::pipe(toParent_) != 0 || ::pipe(toChild_) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(toParent_[0]);
    ::close(toChild_[1]);
    const int result = body(*this);
    ::_exit(result);
  }
  ::close(toParent_[1]);
  ::close(toChild_[0]);
  toParent_[1] = toChild_[0] = -1;
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0 && !reaped_) Kill();
  for (int fd : {toParent_[0], toParent_[1], toChild_[0], toChild_[1]}) {
    if (fd >= 0) ::close(fd);
  }
}

void ChildProcess::Tell(char byte) {
  if (::write(toParent_[1], &byte, 1) != 1) ::_exit(90);
}

bool ChildProcess::WaitForGo() {
  char byte = 0;
  return ::read(toChild_[0], &byte, 1) == 1;
}

char ChildProcess::Heard() {
  char byte = 0;
  return ::read(toParent_[0], &byte, 1) == 1 ? byte : 0;
}

void ChildProcess::Go() {
  const char byte = 'g';
  if (::write(toChild_[1], &byte, 1) != 1) {
    // The child has ended; Wait tells how.
  }
}

void ChildProcess::Kill() {
  if (pid_ <= 0 || reaped_) return;
  ::kill(pid_, SIGKILL);
  Wait();
}

int ChildProcess::Wait() {
  if (pid_ <= 0) return -1;
  if (!reaped_) {
    pid_t done;
    do {
      done = ::waitpid(pid_, &status_, 0);
    } while (done < 0 && errno == EINTR);
    if (done < 0) status_ = -1;
    reaped_ = true;
  }
  return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
}

}  // namespace kestrin::testing
