#include "platform/named_mutex.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "platform/creation_policy.h"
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

}  // namespace

uint32_t NamedMutex::Acquire(const std::string& path) {
  fd_.Reset();
  constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
  bool created = true;
  UniqueFd fd(::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kSharedFileMode));
  if (!fd && errno == EEXIST) {
    created = false;
    fd.Reset(::open(path.c_str(), kFlags));
  }
  if (!fd) return SetLastErrorFromErrno(errno, path);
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
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) {
    if (errno == ENOENT) {
      SetLastError(kErrorSuccess);
      return kErrorSuccess;
    }
    return SetLastErrorFromErrno(errno, path);
  }
  // F_OFD_GETLK only reports whether a write lock could be taken; it takes nothing.
  struct flock lock = WholeFile(F_WRLCK);
  if (::fcntl(fd.Get(), F_OFD_GETLK, &lock) != 0) return SetLastErrorFromErrno(errno, path);
  held = lock.l_type != F_UNLCK;
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

}  // namespace kestrin::platform
