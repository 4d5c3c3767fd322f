#include "tests/lab/lab_process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "platform/unique_fd.h"

extern char** environ;

namespace kestrin::lab {
namespace {

using platform::UniqueFd;

// The inherited environment plus `extra`; an extra entry replaces an inherited one of its name.
std::vector<std::string> MergedEnvironment(const std::vector<std::string>& extra) {
  std::vector<std::string> merged;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const std::string name = entry.substr(0, entry.find('='));
    bool replaced = false;
    for (const std::string& x : extra) replaced = replaced || x.substr(0, x.find('=')) == name;
    if (!replaced) merged.push_back(entry);
  }
  merged.insert(merged.end(), extra.begin(), extra.end());
  return merged;
}

std::vector<char*> CStrings(std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (std::string& s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}

}  // namespace

pid_t SpawnProcess(const std::vector<std::string>& argv,
                   const std::vector<std::string>& environment, int stdinFd, int outFd,
                   bool ownGroup, std::string* error) {
  if (argv.empty()) {
    if (error) *error = "empty command";
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (stdinFd >= 0) posix_spawn_file_actions_adddup2(&actions, stdinFd, STDIN_FILENO);
  if (outFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, outFd, STDERR_FILENO);
  }
  // Children start with default signal handling and an empty mask, whatever the test runner set.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  short flags = POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
  if (ownGroup) {
    posix_spawnattr_setpgroup(&attr, 0);
    flags |= POSIX_SPAWN_SETPGROUP;
  }
  posix_spawnattr_setflags(&attr, flags);

  std::vector<std::string> args = argv;
  std::vector<std::string> env = MergedEnvironment(environment);
  std::vector<char*> cargs = CStrings(args);
  std::vector<char*> cenv = CStrings(env);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, cargs[0], &actions, &attr, cargs.data(), cenv.data());
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    if (error) *error = argv[0] + ": " + strerror(rc);
    return -1;
  }
  return pid;
}

CommandResult RunCommand(const std::vector<std::string>& argv, const std::string& input,
                         const std::vector<std::string>& environment) {
  CommandResult result;
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return result;
  UniqueFd inRead(in[0]), inWrite(in[1]);
  if (::pipe2(out, O_CLOEXEC) != 0) return result;
  UniqueFd outRead(out[0]), outWrite(out[1]);

  std::string error;
  const pid_t pid = SpawnProcess(argv, environment, inRead.Get(), outWrite.Get(), false, &error);
  inRead.Reset();
  outWrite.Reset();
  if (pid < 0) {
    result.output = error;
    return result;
  }
  if (input.empty()) inWrite.Reset();
  ::fcntl(inWrite.Get(), F_SETFL, O_NONBLOCK);

  // Feed the input and collect the output together, so that neither pipe can fill and stall.
  size_t written = 0;
  char buffer[4096];
  while (outRead.Valid()) {
    pollfd fds[2] = {{outRead.Get(), POLLIN, 0}, {inWrite.Get(), POLLOUT, 0}};
    const nfds_t count = inWrite.Valid() ? 2 : 1;
    if (::poll(fds, count, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (count == 2 && (fds[1].revents & (POLLOUT | POLLERR | POLLHUP))) {
      const ssize_t n = ::write(inWrite.Get(), input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN && errno != EINTR) inWrite.Reset();
      if (written == input.size()) inWrite.Reset();
    }
    if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = ::read(outRead.Get(), buffer, sizeof buffer);
      if (n > 0) {
        result.output.append(buffer, static_cast<size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        outRead.Reset();
      }
    }
  }
  inWrite.Reset();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

pid_t SpawnBackground(const std::vector<std::string>& argv, const std::string& logPath,
                      const std::vector<std::string>& environment, std::string* error) {
  const std::string target = logPath.empty() ? "/dev/null" : logPath;
  UniqueFd log(::open(target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600));
  if (!log) {
    if (error) *error = target + ": " + strerror(errno);
    return -1;
  }
  UniqueFd devNull(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  return SpawnProcess(argv, environment, devNull.Get(), log.Get(), false, error);
}

void StopProcess(pid_t pid, int graceMs) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  while (std::chrono::steady_clock::now() < deadline) {
    const pid_t done = ::waitpid(pid, nullptr, WNOHANG);
    if (done == pid || (done < 0 && errno == ECHILD)) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

bool ProcessRunning(pid_t pid) {
  if (pid <= 0) return false;
  return ::waitpid(pid, nullptr, WNOHANG) == 0;
}

bool RunInNamespace(const std::string& name, const std::function<void()>& work,
                    std::string* error) {
  bool joined = false;
  std::string reason;
  // setns() moves only the calling thread, so the test's own threads stay in their namespace.
  std::thread worker([&] {
    UniqueFd ns(::open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC));
    if (!ns) {
      reason = "namespace " + name + ": " + strerror(errno);
      return;
    }
    if (::setns(ns.Get(), CLONE_NEWNET) != 0) {
      reason = "setns " + name + ": " + strerror(errno);
      return;
    }
    joined = true;
    work();
  });
  worker.join();
  if (!joined && error) *error = reason;
  return joined;
}

namespace {

bool WriteProcFile(const std::string& path, const std::string& value, std::string* error) {
  UniqueFd fd(::open(path.c_str(), O_WRONLY | O_CLOEXEC));
  if (fd && ::write(fd.Get(), value.data(), value.size()) == static_cast<ssize_t>(value.size())) {
    return true;
  }
  if (error) *error = path + ": " + strerror(errno);
  return false;
}

std::string SysctlPath(const std::string& key) {
  std::string path = "/proc/sys/" + key;
  for (size_t i = 10; i < path.size(); ++i) {
    if (path[i] == '.') path[i] = '/';
  }
  return path;
}

}  // namespace

bool WriteSysctl(const std::string& name, const std::string& key, const std::string& value,
                 std::string* error) {
  const std::string path = SysctlPath(key);
  if (name.empty()) return WriteProcFile(path, value, error);
  // /proc/sys/net shows the namespace of the thread that opens it.
  bool ok = false;
  std::string reason;
  if (!RunInNamespace(
          name, [&] { ok = WriteProcFile(path, value, &reason); }, &reason)) {
    ok = false;
  }
  if (!ok && error) *error = reason;
  return ok;
}

std::string ReadSysctl(const std::string& key) {
  UniqueFd fd(::open(SysctlPath(key).c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd) return {};
  char buffer[256];
  const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string value(buffer, static_cast<size_t>(n));
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

}  // namespace kestrin::lab
