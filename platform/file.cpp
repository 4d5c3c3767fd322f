#include "platform/file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>

#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

uint32_t Fail(int err, const std::string& path, ExistsMeaning exists = ExistsMeaning::kFileExists) {
  return SetLastErrorFromErrno(err, path, exists);
}

// Opens without creating; on ENOENT with O_CREAT allowed, creates exclusively so that `existed`
// is exact even when another process creates the file at the same moment.
int OpenTracked(const std::string& path, int flags, bool mayCreate, bool exclusive,
                mode_t createMode, bool& existed) {
  if (exclusive) {
    existed = false;
    return ::open(path.c_str(), flags | O_CREAT | O_EXCL, createMode);
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    int fd = ::open(path.c_str(), flags);
    if (fd >= 0 || errno != ENOENT || !mayCreate) {
      existed = fd >= 0;
      return fd;
    }
    fd = ::open(path.c_str(), flags | O_CREAT | O_EXCL, createMode);
    if (fd >= 0 || errno != EEXIST) {
      existed = false;
      return fd;
    }
  }
  errno = EBUSY;
  return -1;
}

bool WriteAll(int fd, const void* data, size_t size) {
  const auto* p = static_cast<const unsigned char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    p += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

std::atomic<unsigned> tempCounter{0};
std::atomic<void (*)()> replaceHook{nullptr};

}  // namespace

void SetReplaceHookForTest(void (*hook)()) { replaceHook.store(hook); }

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

uint32_t FileOpenOnce(const std::string& path, uint32_t access, uint32_t shareMode,
                      uint32_t disposition, mode_t createMode, UniqueFd& out, bool& existed) {
  out.Reset();
  existed = false;
  const bool writes = (access & kGenericWrite) != 0;
  const bool reads = (access & kGenericRead) != 0 || !writes;
  int flags = O_CLOEXEC | (writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY);
  bool mayCreate = false;
  bool exclusive = false;
  bool truncate = false;
  switch (disposition) {
    case kCreateNew:
      exclusive = true;
      break;
    case kCreateAlways:
      mayCreate = true;
      truncate = true;
      break;
    case kOpenExisting:
    case kOpenIfExists:
      break;
    case kOpenAlways:
      mayCreate = true;
      break;
    case kTruncateExisting:
      if (!writes) return Fail(EINVAL, path);
      truncate = true;
      break;
    default:
      return Fail(EINVAL, path);
  }
  const bool takesLock = writes && (shareMode & kFileShareWrite) == 0;

  // A writer that opened the file just before another writer renamed a new file over it holds a
  // descriptor of the old file; reopen until the locked file is the one the path names.
  for (int attempt = 0; attempt < 8; ++attempt) {
    UniqueFd fd(OpenTracked(path, flags, mayCreate, exclusive, createMode, existed));
    if (!fd) {
      const int err = errno;
      if (disposition == kOpenIfExists && err == ENOENT &&
          WinErrorFromErrno(err, path) == kErrorFileNotFound) {
        SetLastError(kErrorSuccess);
        return kErrorSuccess;
      }
      return Fail(err, path);
    }
    struct stat opened {};
    if (::fstat(fd.Get(), &opened) != 0) return Fail(errno, path);
    if (S_ISDIR(opened.st_mode)) return Fail(EACCES, path);
    if (takesLock) {
      // A conflict (EWOULDBLOCK) maps to the sharing violation that the retrying open waits on.
      if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return Fail(errno, path);
      struct stat named {};
      if (::stat(path.c_str(), &named) != 0 || !SameFile(opened, named)) continue;
    }
    if (truncate && ::ftruncate(fd.Get(), 0) != 0) return Fail(errno, path);
    out = std::move(fd);
    SetLastError(existed && mayCreate ? kErrorAlreadyExists : kErrorSuccess);
    return kErrorSuccess;
  }
  return Fail(EWOULDBLOCK, path);
}

uint32_t FileReplaceContents(const std::string& path, const void* data, size_t size,
                             mode_t createMode, int model) {
  const std::string folder = ParentFolder(path);
  const size_t slash = path.find_last_of('/');
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  char suffix[64];
  std::snprintf(suffix, sizeof suffix, ".%d.%u.tmp", static_cast<int>(::getpid()),
                tempCounter.fetch_add(1));
  const std::string temp =
      (slash == std::string::npos ? std::string() : folder + "/") + "." + base + suffix;

  UniqueFd fd(::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode));
  if (!fd) return Fail(errno, path);
  auto abandon = [&](int err) {
    ::unlink(temp.c_str());
    return Fail(err, path);
  };
  struct stat current {};
  if (model >= 0 && ::fstat(model, &current) == 0) {
    // Keep what the administrator set on the file; a group change may be refused, which is fine.
    ::fchmod(fd.Get(), current.st_mode & 07777);
    if (::fchown(fd.Get(), static_cast<uid_t>(-1), current.st_gid) != 0) {
      // The new file keeps the group it was created with.
    }
  }
  if (!WriteAll(fd.Get(), data, size)) return abandon(errno);
  if (::fsync(fd.Get()) != 0) return abandon(errno);
  if (auto hook = replaceHook.load()) hook();
  if (::rename(temp.c_str(), path.c_str()) != 0) return abandon(errno);
  fd.Reset();
  // Make the rename itself durable.
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir) ::fsync(dir.Get());
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

}  // namespace kestrin::platform
