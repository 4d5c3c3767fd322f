#include "platform/inherited_descriptors.h"

#include <dirent.h>
#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

namespace kestrin::platform {
namespace {

// The first descriptor that systemd passes, by its convention.
constexpr int kListenFdsStart = 3;

// How many descriptors systemd passed to this very process: 0 unless $LISTEN_PID is our pid.
int PassedBySystemd() {
  const char* pid = std::getenv("LISTEN_PID");
  const char* count = std::getenv("LISTEN_FDS");
  if (pid == nullptr || count == nullptr) return 0;
  char* end = nullptr;
  errno = 0;
  const long listenPid = std::strtol(pid, &end, 10);
  if (errno != 0 || end == pid || *end != '\0' || listenPid != ::getpid()) return 0;
  errno = 0;
  const long listenFds = std::strtol(count, &end, 10);
  if (errno != 0 || end == count || *end != '\0' || listenFds <= 0) return 0;
  return listenFds > INT_MAX - kListenFdsStart ? INT_MAX - kListenFdsStart
                                               : static_cast<int>(listenFds);
}

// Closes every descriptor from `first` on by listing /proc/self/fd, where close_range(2) is not
// offered.
void CloseFromListing(int first) {
  DIR* list = ::opendir("/proc/self/fd");
  if (list == nullptr) return;
  const int own = ::dirfd(list);
  std::vector<int> open;
  while (const dirent* entry = ::readdir(list)) {
    char* end = nullptr;
    const long fd = std::strtol(entry->d_name, &end, 10);
    if (end == entry->d_name || *end != '\0') continue;
    if (fd >= first && fd != own) open.push_back(static_cast<int>(fd));
  }
  ::closedir(list);
  for (int fd : open) ::close(fd);
}

}  // namespace

void InheritedDescriptorsClose() {
  const int first = kListenFdsStart + PassedBySystemd();
  if (::syscall(SYS_close_range, static_cast<unsigned>(first), ~0U, 0U) == 0) return;
  CloseFromListing(first);
}

}  // namespace kestrin::platform
