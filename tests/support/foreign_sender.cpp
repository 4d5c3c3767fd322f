#include "tests/support/foreign_sender.h"

#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

namespace kestrin::testing {

void SlotOpenToAll(const std::string& tempFolder, const std::string& runFolder,
                   const std::string& slotPath) {
  ::chmod(tempFolder.c_str(), 0755);
  ::chmod(runFolder.c_str(), 02775);
  ::chmod(slotPath.c_str(), 0666);
}

bool SendAsNobody(const std::string& slotPath, const void* data, size_t size) {
  // Everything is made before the fork; the child only changes its user and sends.
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, slotPath.c_str(), sizeof address.sun_path - 1);
  const pid_t child = ::fork();
  if (child == 0) {
    const int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    const bool sent =
        ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
        ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&address), sizeof address) ==
            static_cast<ssize_t>(size);
    ::_exit(sent ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace kestrin::testing
