#include "platform/file.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_replace.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

uint32_t Fail(int err, const std::string& path, ExistsMeaning exists = ExistsMeaning::kFileExists) {
  return SetLastErrorFromErrno(err, path, exists);
}

// An open that failed before there was a descriptor to look at: name what stands there.
uint32_t OpenFailed(int err, int folderFd, const std::string& name, const std::string& path) {
  switch (err) {
    case ENOENT:
      SetLastError(kErrorFileNotFound, err);
      return kErrorFileNotFound;
    case ELOOP:  // O_NOFOLLOW met a link
      return SharedNameRefused(path, "a symbolic link");
    case ENXIO:  // a socket, a FIFO without a reader, a device without its driver
    case ENODEV:
    case EISDIR: {
      struct stat st {};
      if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        return SharedNameRefused(path, FileKindText(st.st_mode));
      }
      return SharedNameRefused(path, "not a regular file");
    }
    default:
      return Fail(err, path);
  }
}

constexpr char kSecondNameReason[] = "a file with another name (hard link)";

}  // namespace

std::string ParentFolder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

namespace {

// Takes what an open handed over, provided it is a regular file with a single name, and gives it
// back blocking. `fd` was opened with O_NONBLOCK.
uint32_t Accept(UniqueFd fd, const std::string& path, UniqueFd& out, struct stat* st) {
  struct stat opened {};
  if (::fstat(fd.Get(), &opened) != 0) return Fail(errno, path);
  if (!S_ISREG(opened.st_mode)) return SharedNameRefused(path, FileKindText(opened.st_mode));
  if (opened.st_nlink != 1) return SharedNameRefused(path, kSecondNameReason);
  const int status = ::fcntl(fd.Get(), F_GETFL);
  if (status < 0 || ::fcntl(fd.Get(), F_SETFL, status & ~O_NONBLOCK) != 0) {
    return Fail(errno, path);
  }
  if (st != nullptr) *st = opened;
  out = std::move(fd);
  return kErrorSuccess;
}

// Without /proc, what was reached cannot be opened through its descriptor: the name is opened
// once more, never following a link, without waiting and never as a controlling terminal, and kept
// only while it is still the file checked. A FIFO swapped in meanwhile is opened without blocking
// and let go; nothing is ever truncated on the way. Invalid, with the last error set, otherwise.
UniqueFd ReopenWithoutProc(int folderFd, const std::string& name, const struct stat& checked,
                           int flags) {
  UniqueFd fd(::openat(folderFd, name.c_str(),
                       (flags & O_ACCMODE) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  struct stat st {};
  if (!fd) {
    SetLastErrorFromErrno(errno);
  } else if (::fstat(fd.Get(), &st) != 0 || !SameFile(st, checked)) {
    SetLastError(kErrorAccessDenied);
    fd.Reset();
  }
  return fd;
}

}  // namespace

uint32_t FileOpenAt(int folderFd, const std::string& name, int flags, mode_t createMode,
                    const std::string& path, UniqueFd& out, struct stat* st) {
  out.Reset();
  constexpr int kAlways = O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
  const int openFlags = flags & ~(O_CREAT | O_EXCL);
  bool create = (flags & O_CREAT) != 0 && (flags & O_EXCL) != 0;
  for (int attempt = 0; attempt < 4; ++attempt) {
    // Creating exclusively can only ever open a new regular file: nothing that stands at the name
    // is opened.
    if (create) {
      UniqueFd fd(
          ::openat(folderFd, name.c_str(), openFlags | O_CREAT | O_EXCL | kAlways, createMode));
      // A file made under the creation rule gets its group and mode whole, whatever the umask of
      // the program that made it (the manager runs with its user's).
      if (fd && createMode == kSharedFileMode && PolicyApplyToFd(fd.Get(), kSharedFileMode) != 0) {
        const uint32_t winError = GetLastError();
        ::unlinkat(folderFd, name.c_str(), 0);
        return winError;
      }
      if (fd) return Accept(std::move(fd), path, out, st);
      if (errno != EEXIST || (flags & O_EXCL) != 0) return OpenFailed(errno, folderFd, name, path);
      create = false;  // made meanwhile by somebody else: reach it
      continue;
    }
    // Anything else that stands at the name is reached without being opened, so that opening a
    // device never acts on it (a terminal made the controlling one, a tape rewound) and a FIFO
    // never wakes a writer; only the regular file that was checked is then opened.
    UniqueFd reached(::openat(folderFd, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!reached) {
      if (errno != ENOENT || (flags & O_CREAT) == 0) return OpenFailed(errno, folderFd, name, path);
      create = true;
      continue;
    }
    struct stat found {};
    if (::fstat(reached.Get(), &found) != 0) return Fail(errno, path);
    if (!S_ISREG(found.st_mode)) return SharedNameRefused(path, FileKindText(found.st_mode));
    // A second name makes the file somebody else's too: it may be a file outside the shared
    // folders that a group member linked in.
    if (found.st_nlink != 1) return SharedNameRefused(path, kSecondNameReason);
    UniqueFd fd = ReachedFileOpen(reached.Get(), found, openFlags);
    if (!fd && GetLastError() == kErrorNotSupported)
      fd = ReopenWithoutProc(folderFd, name, found, openFlags);
    if (!fd) return GetLastError();
    return Accept(std::move(fd), path, out, st);
  }
  return Fail(EEXIST, path);
}

bool FileStillNamed(int folderFd, const std::string& name, int fd) {
  struct stat named {};
  struct stat held {};
  return ::fstatat(folderFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         ::fstat(fd, &held) == 0 && SameFile(named, held);
}

uint32_t FileOpenOnce(const std::string& path, uint32_t access, uint32_t shareMode,
                      uint32_t disposition, mode_t createMode, UniqueFd& out, bool& existed) {
  out.Reset();
  existed = false;
  const bool writes = (access & kGenericWrite) != 0;
  const bool reads = (access & kGenericRead) != 0 || !writes;
  const int flags = writes ? (reads ? O_RDWR : O_WRONLY) : O_RDONLY;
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

  std::string folderPath, name;
  if (!PathSplit(path, folderPath, name)) return Fail(EISDIR, path);
  UniqueFd folder;
  if (const uint32_t winError = SharedFolderOpen(folderPath, folder); winError != kErrorSuccess) {
    return winError;
  }

  // A writer that opened the file just before another writer renamed a new file over it holds a
  // descriptor of the old file; reopen until the locked file is the one the path names.
  for (int attempt = 0; attempt < 8; ++attempt) {
    UniqueFd fd;
    uint32_t winError = kErrorSuccess;
    if (exclusive) {
      winError = FileOpenAt(folder.Get(), name, flags | O_CREAT | O_EXCL, createMode, path, fd);
    } else {
      winError = FileOpenAt(folder.Get(), name, flags, 0, path, fd);
      existed = winError == kErrorSuccess;
      if (winError == kErrorFileNotFound && mayCreate) {
        // Created exclusively, so that `existed` is exact even when another process creates the
        // file at the same moment.
        winError = FileOpenAt(folder.Get(), name, flags | O_CREAT | O_EXCL, createMode, path, fd);
        if (winError == kErrorFileExists) continue;
      }
    }
    if (winError != kErrorSuccess) return winError;
    if (takesLock) {
      // A conflict (EWOULDBLOCK) maps to the sharing violation that the retrying open waits on.
      if (::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) return Fail(errno, path);
      if (!FileStillNamed(folder.Get(), name, fd.Get())) continue;
    }
    if (truncate && ::ftruncate(fd.Get(), 0) != 0) return Fail(errno, path);
    out = std::move(fd);
    SetLastError(existed && mayCreate ? kErrorAlreadyExists : kErrorSuccess);
    return kErrorSuccess;
  }
  return Fail(EWOULDBLOCK, path);
}

namespace {

// Runs `change` on the name in its folder, reached by the walk; with heldFd >= 0 only while the
// name still holds that file.
template <typename Change>
uint32_t ChangeNamed(const std::string& path, int heldFd, Change change) {
  std::string folderPath, name;
  if (!PathSplit(path, folderPath, name)) return Fail(EINVAL, path);
  UniqueFd folder;
  if (const uint32_t winError = SharedFolderOpen(folderPath, folder); winError != kErrorSuccess) {
    return winError;
  }
  if (heldFd >= 0 && !FileStillNamed(folder.Get(), name, heldFd)) return Fail(EWOULDBLOCK, path);
  if (!change(folder.Get(), name)) {
    if (errno == ENOENT) {
      SetLastError(kErrorFileNotFound, ENOENT);
      return kErrorFileNotFound;
    }
    return Fail(errno, path);
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

}  // namespace

uint32_t FileRenameHeld(const std::string& path, int heldFd, const std::string& newName) {
  return ChangeNamed(path, heldFd, [&newName](int folder, const std::string& name) {
    return ::renameat(folder, name.c_str(), folder, newName.c_str()) == 0;
  });
}

uint32_t FileDelete(const std::string& path) {
  return ChangeNamed(path, -1, [](int folder, const std::string& name) {
    return ::unlinkat(folder, name.c_str(), 0) == 0;
  });
}

uint32_t FileModifiedTime(const std::string& path, int64_t& seconds) {
  return ChangeNamed(path, -1, [&seconds](int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
    seconds = st.st_mtim.tv_sec;
    return true;
  });
}

uint32_t FileMoveToFolder(const std::string& path, const std::string& folder) {
  UniqueFd to;
  if (const uint32_t winError = SharedFolderOpen(folder, to); winError != kErrorSuccess) {
    return winError;
  }
  return ChangeNamed(path, -1, [&to](int from, const std::string& name) {
    if (::renameat2(from, name.c_str(), to.Get(), name.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // A file system without exclusive renames: a name taken meanwhile is the only loss, and the
    // new folder is the caller's own.
    struct stat st {};
    if (::fstatat(to.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      errno = EEXIST;
      return false;
    }
    return ::renameat(from, name.c_str(), to.Get(), name.c_str()) == 0;
  });
}

uint32_t FolderWriteCheck(const std::string& folder) {
  UniqueFd at;
  if (const uint32_t winError = SharedFolderOpen(folder, at); winError != kErrorSuccess) {
    return winError;
  }
  UniqueFd probe(::openat(at.Get(), ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
  if (probe) {
    SetLastError(kErrorSuccess);
    return kErrorSuccess;
  }
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return Fail(errno, folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = ReplaceTempName("write-check");
    probe.Reset(::openat(at.Get(), name.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600));
    if (!probe) {
      if (errno == EEXIST) continue;
      return Fail(errno, folder);
    }
    if (::unlinkat(at.Get(), name.c_str(), 0) != 0) return Fail(errno, folder);
    SetLastError(kErrorSuccess);
    return kErrorSuccess;
  }
  return Fail(EEXIST, folder);
}

uint32_t FileDeleteHeld(const std::string& path, int heldFd) {
  return ChangeNamed(path, heldFd, [](int folder, const std::string& name) {
    return ::unlinkat(folder, name.c_str(), 0) == 0;
  });
}

}  // namespace kestrin::platform
