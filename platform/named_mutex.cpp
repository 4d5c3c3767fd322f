#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/creation_policy.h"
#include "platform/file.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

struct flock WholeFile(short type) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = 0;
  lock.l_len = 0;
  return lock;
}

// Opens the lock file at `path` through the file layer's checks: the run folder is writable by the
// whole group, so a link, FIFO or other file in its place is refused (5) instead of followed or
// waited on. Returns 0, 2 when there is none, 80 when O_EXCL found one, or the Windows error.
uint32_t LockFileOpen(const std::string& path, int flags, UniqueFd& out) {
  std::string folderPath, name;
  if (!PathSplit(path, folderPath, name)) return SetLastErrorFromErrno(EINVAL, path);
  UniqueFd folder;
  if (const uint32_t winError = SharedFolderOpen(folderPath, folder); winError != kErrorSuccess) {
    return winError;
  }
  return FileOpenAt(folder.Get(), name, flags, kSharedFileMode, path, out);
}

}  // namespace

uint32_t NamedMutex::Acquire(const std::string& path) {
  fd_.Reset();
  bool created = true;
  UniqueFd fd;
  uint32_t winError = LockFileOpen(path, O_RDWR | O_CREAT | O_EXCL, fd);
  if (winError == kErrorFileExists) {
    created = false;
    winError = LockFileOpen(path, O_RDWR, fd);
  }
  if (winError != kErrorSuccess) return winError;
  if (created) PolicyApplyToFd(fd.Get(), kSharedFileMode);

  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd.Get(), F_OFD_SETLK, &lock) != 0) {
    if (errno == EAGAIN || errno == EACCES) {
      SetLastError(kErrorAlreadyExists);
      return kErrorAlreadyExists;
    }
    return SetLastErrorFromErrno(errno, path);
  }
  fd_ = std::move(fd);
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

uint32_t NamedMutexProbe(const std::string& path, bool& held) {
  held = false;
  UniqueFd fd;
  if (const uint32_t winError = LockFileOpen(path, O_RDONLY, fd); winError != kErrorSuccess) {
    if (winError == kErrorFileNotFound || winError == kErrorPathNotFound) {
      SetLastError(kErrorSuccess);
      return kErrorSuccess;
    }
    return winError;
  }
  // F_OFD_GETLK only reports whether a write lock could be taken; it takes nothing.
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd.Get(), F_OFD_GETLK, &lock) != 0) return SetLastErrorFromErrno(errno, path);
  held = lock.l_type != F_UNLCK;
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

}  // namespace kestrin::platform
