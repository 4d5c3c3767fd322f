#include "tests/lab/lab_reaper.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/lab/lab_process.h"

namespace kestrin::lab {
namespace {

// Reads "ns NAME" and "dir PATH" lines until end of input, then cleans up in reverse order.
// Processes in the namespaces are asked to end, given two seconds, then killed and waited for,
// so that no namespace lives on in a leftover process. The reaper ignores the signals a terminal or
// a test runner sends to the whole group, so an interrupted test is still cleaned up.
constexpr const char kReaperScript[] = R"sh(
trap '' INT TERM HUP PIPE
namespaces=""
folders=""
while IFS= read -r line; do
  case "$line" in
    "ns "*) namespaces="${line#ns } $namespaces" ;;
    "dir "*) folders="${line#dir } $folders" ;;
  esac
done
# Signals every process whose network namespace is one of ours; fails when there is none.
# One pass over /proc for all namespaces, since a lab may have hundreds of them.
signal_namespaces() {
  inodes=$(cd /run/netns 2>/dev/null && stat -L -c %i $namespaces 2>/dev/null | tr '\n' ' ')
  [ -n "$inodes" ] || return 1
  pids=$(stat -L -c '%i %n' /proc/[0-9]*/ns/net 2>/dev/null |
         awk -v list=" $inodes" 'index(list, " " $1 " ") { split($2, p, "/"); print p[3] }')
  [ -n "$pids" ] || return 1
  kill "-$1" $pids 2>/dev/null
  return 0
}
if [ -n "$namespaces" ]; then
  if signal_namespaces TERM; then
    for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20; do
      sleep 0.1
      signal_namespaces 0 || break
    done
    # A killed process is gone only once the kernel has run its exit, which a loaded machine
    # delays: wait for that too, so that nothing of the lab outlives the reaper.
    if signal_namespaces KILL; then
      i=0
      while [ $i -lt 600 ] && signal_namespaces 0; do
        sleep 0.1
        i=$((i + 1))
      done
    fi
  fi
  for ns in $namespaces; do echo "netns delete $ns"; done | ip -force -batch - 2>/dev/null
fi
for dir in $folders; do rm -rf -- "$dir"; done
exit 0
)sh";

bool PlainName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '-' || c == '_' || c == '.' || c == '/';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool LabReaper::Start(std::string* error) {
  // A socket pair rather than a pipe: a write after the reaper died fails with EPIPE instead of
  // raising SIGPIPE in the test.
  int fds[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    if (error) *error = std::string("socketpair: ") + strerror(errno);
    return false;
  }
  platform::UniqueFd readEnd(fds[0]);
  channel_.Reset(fds[1]);

  // A group of its own: a Ctrl-C meant for the test does not reach the reaper.
  pid_ = SpawnProcess({"/bin/sh", "-c", kReaperScript, "kestrin-lab-reaper"}, {}, readEnd.Get(), -1,
                      true, error);
  if (pid_ < 0) {
    channel_.Reset();
    return false;
  }
  return true;
}

bool LabReaper::Send(const std::string& line) {
  if (!channel_) return false;
  const std::string text = line + "\n";
  return ::send(channel_.Get(), text.data(), text.size(), MSG_NOSIGNAL) ==
         static_cast<ssize_t>(text.size());
}

bool LabReaper::TrackNamespace(const std::string& name) {
  return PlainName(name) && Send("ns " + name);
}

bool LabReaper::TrackFolder(const std::string& path) {
  return PlainName(path) && path.size() > 5 && Send("dir " + path);
}

void LabReaper::Finish() {
  channel_.Reset();
  if (pid_ > 0) {
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
  }
}

}  // namespace kestrin::lab
