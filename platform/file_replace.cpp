#include "platform/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <charconv>

#include "platform/creation_policy.h"
#include "platform/file.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

constexpr std::string_view kTempSuffix = ".tmp";
// How deep ReplaceLeftoversRemove goes below the folder it is given.
constexpr int kLeftoverDepth = 4;

std::atomic<unsigned> tempCounter{0};
std::atomic<void (*)(ReplacePoint)> replaceHook{nullptr};

void Hook(ReplacePoint point) {
  if (auto hook = replaceHook.load()) hook(point);
}

uint32_t Fail(int err, const std::string& path) { return SetLastErrorFromErrno(err, path); }

// Creates a temporary file for `name` in the folder, locked, with `mode` (the umask applies).
uint32_t TempCreate(int folderFd, const std::string& name, const std::string& path, mode_t mode,
                    std::string& tempName, UniqueFd& out) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    tempName = ReplaceTempName(name);
    const uint32_t winError =
        FileOpenAt(folderFd, tempName, O_RDWR | O_CREAT | O_EXCL, mode, path, out);
    if (winError == kErrorFileExists) continue;
    if (winError != kErrorSuccess) return winError;
    if (::flock(out.Get(), LOCK_EX | LOCK_NB) != 0) {
      const int err = errno;
      out.Reset();
      ::unlinkat(folderFd, tempName.c_str(), 0);
      return Fail(err, path);
    }
    return kErrorSuccess;
  }
  SetLastError(kErrorFileExists);
  return kErrorFileExists;
}

// Takes the writers' lock of `name`: of the existing file, or of an empty file that is locked
// before it takes the name, so that nobody can lock or fill the new name first.
uint32_t TargetLock(int folderFd, const std::string& name, const std::string& path, mode_t mode,
                    UniqueFd& out, bool& existed) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    uint32_t winError = FileOpenAt(folderFd, name, O_RDWR, 0, path, out);
    if (winError == kErrorSuccess) {
      existed = true;
      if (::flock(out.Get(), LOCK_EX | LOCK_NB) != 0) return Fail(errno, path);
      if (FileStillNamed(folderFd, name, out.Get())) return kErrorSuccess;
      continue;  // replaced while we waited for the lock
    }
    if (winError != kErrorFileNotFound) return winError;

    existed = false;
    std::string temp;
    UniqueFd standIn;
    winError = TempCreate(folderFd, name, path, mode, temp, standIn);
    if (winError != kErrorSuccess) return winError;
    if (::renameat2(folderFd, temp.c_str(), folderFd, name.c_str(), RENAME_NOREPLACE) == 0) {
      out = std::move(standIn);
      return kErrorSuccess;
    }
    const int err = errno;
    ::unlinkat(folderFd, temp.c_str(), 0);
    if (err == EEXIST) continue;  // somebody else made the file: wait for their lock
    if (err != EINVAL && err != ENOSYS) return Fail(err, path);

    // A file system without exclusive renames: create the name itself and lock it at once.
    winError = FileOpenAt(folderFd, name, O_RDWR | O_CREAT | O_EXCL, mode, path, out);
    if (winError == kErrorFileExists) continue;
    if (winError != kErrorSuccess) return winError;
    if (::flock(out.Get(), LOCK_EX | LOCK_NB) != 0) return Fail(errno, path);
    return kErrorSuccess;
  }
  return Fail(EWOULDBLOCK, path);
}

// Gives the new file the creation rule's group and mode (`mode`, the mode of a file made anew):
// the shared group when there is one and this process may give it, else the group of the file it
// replaces (`model`). A file replaced is the programs' like a file made, whatever an earlier
// writer without the rule gave it (a manager's 0640 would shut a second member out for good).
// A secret never has rights for others, nor for a group that is not the shared one.
uint32_t ModeApply(int fd, const struct stat& model, mode_t mode, bool secret,
                   const std::string& path) {
  const std::optional<gid_t> shared = SharedGroup();
  const gid_t group = shared ? *shared : model.st_gid;
  struct stat created {};
  if (::fstat(fd, &created) != 0) return Fail(errno, path);
  if (created.st_gid != group && ::fchown(fd, static_cast<uid_t>(-1), group) != 0) {
    // A creator outside that group cannot hand the file over; it keeps the creator's group.
  }
  mode &= 0777;
  if (secret) {
    mode &= ~S_IRWXO;
    if (::fstat(fd, &created) != 0) return Fail(errno, path);
    if (!shared || created.st_gid != *shared) mode &= ~S_IRWXG;  // a group nobody chose
  }
  if (::fchmod(fd, mode) != 0) return Fail(errno, path);
  return kErrorSuccess;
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

bool WriterGone(pid_t pid) {
  if (pid == ::getpid()) return true;  // a process of an earlier run that had our number
  return ::kill(pid, 0) != 0 && errno == ESRCH;
}

size_t LeftoversRemoveIn(int folderFd, int depth) {
  UniqueFd listing = SharedFolderForListing(folderFd);
  if (!listing) return 0;
  DIR* dir = ::fdopendir(listing.Get());
  if (dir == nullptr) return 0;
  listing.Release();
  size_t removed = 0;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    // A data folder holds a file or more per device ever seen, hundreds of thousands after some
    // years: the entry's name and type decide first, and only a folder, or an entry whose type
    // the file system does not tell, costs a look at its status.
    pid_t pid = 0;
    const bool tempName = IsReplaceTempName(name, &pid);
    if (entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN && !tempName) continue;
    struct stat st {};
    if (::fstatat(folderFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (depth >= kLeftoverDepth) continue;
      UniqueFd sub(
          ::openat(folderFd, entry->d_name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (sub) removed += LeftoversRemoveIn(sub.Get(), depth + 1);
      continue;
    }
    if (!S_ISREG(st.st_mode) || !tempName || !WriterGone(pid)) continue;
    // A writer holds its temporary file locked while it fills it.
    UniqueFd file;
    if (FileOpenAt(folderFd, entry->d_name, O_RDONLY, 0, entry->d_name, file) != kErrorSuccess ||
        ::flock(file.Get(), LOCK_EX | LOCK_NB) != 0) {
      continue;
    }
    if (FileStillNamed(folderFd, entry->d_name, file.Get()) &&
        ::unlinkat(folderFd, entry->d_name, 0) == 0) {
      ++removed;
    }
  }
  ::closedir(dir);
  return removed;
}

// Writes the new contents beside the locked target and renames them over it, all before the
// caller lets the target's lock go.
uint32_t ReplaceLocked(int folderFd, const std::string& name, const std::string& path, int target,
                       const void* data, size_t size, const ReplaceOptions& options,
                       ReplaceStage& failedAt) {
  failedAt = ReplaceStage::kCreate;
  struct stat model {};
  if (::fstat(target, &model) != 0) return Fail(errno, path);
  // Created with no rights but the owner's, and given its final mode before anything is written.
  std::string temp;
  UniqueFd fd;
  uint32_t winError = TempCreate(folderFd, name, path, 0600, temp, fd);
  if (winError != kErrorSuccess) return winError;
  auto abandon = [&](int err) {
    ::unlinkat(folderFd, temp.c_str(), 0);
    return Fail(err, path);
  };
  winError = ModeApply(fd.Get(), model, options.createMode, options.secret, path);
  if (winError != kErrorSuccess) {
    ::unlinkat(folderFd, temp.c_str(), 0);
    return winError;
  }

  failedAt = ReplaceStage::kWrite;
  if (!WriteAll(fd.Get(), data, size)) return abandon(errno);
  if (::fsync(fd.Get()) != 0) return abandon(errno);
  Hook(ReplacePoint::kFlushed);
  if (::renameat(folderFd, temp.c_str(), folderFd, name.c_str()) != 0) return abandon(errno);
  fd.Reset();
  // Make the rename itself durable.
  if (UniqueFd listing = SharedFolderForListing(folderFd)) ::fsync(listing.Get());
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

// Takes the writers' lock of the existing file `name`; 2 when there is none.
uint32_t ExistingLock(int folderFd, const std::string& name, const std::string& path,
                      UniqueFd& out) {
  for (int attempt = 0; attempt < 8; ++attempt) {
    const uint32_t winError = FileOpenAt(folderFd, name, O_RDWR, 0, path, out);
    if (winError != kErrorSuccess) return winError;
    if (::flock(out.Get(), LOCK_EX | LOCK_NB) != 0) return Fail(errno, path);
    if (FileStillNamed(folderFd, name, out.Get())) return kErrorSuccess;
  }
  return Fail(EWOULDBLOCK, path);
}

// Reads the whole file from its start; ERROR_INSUFFICIENT_BUFFER (122) past maxBytes.
uint32_t ReadWhole(int fd, size_t maxBytes, const std::string& path, std::string& contents) {
  contents.clear();
  char buffer[65536];
  off_t offset = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Fail(errno, path);
    }
    if (n == 0) return kErrorSuccess;
    if (contents.size() + static_cast<size_t>(n) > maxBytes) {
      SetLastError(kErrorInsufficientBuffer);
      return kErrorInsufficientBuffer;
    }
    contents.append(buffer, static_cast<size_t>(n));
    offset += n;
  }
}

}  // namespace

uint32_t FileReplaceOnce(const std::string& path, const void* data, size_t size,
                         const ReplaceOptions& options, bool& existed, ReplaceStage& failedAt) {
  failedAt = ReplaceStage::kLock;
  existed = false;
  std::string folderPath, name;
  if (!PathSplit(path, folderPath, name)) return Fail(EISDIR, path);
  UniqueFd folder;
  if (const uint32_t winError = SharedFolderOpen(folderPath, folder); winError != kErrorSuccess) {
    return winError;
  }
  UniqueFd target;
  const uint32_t winError =
      TargetLock(folder.Get(), name, path, options.createMode, target, existed);
  if (winError != kErrorSuccess) return winError;
  Hook(ReplacePoint::kLocked);
  return ReplaceLocked(folder.Get(), name, path, target.Get(), data, size, options, failedAt);
}

uint32_t FileUpdateOnce(const std::string& path, size_t maxBytes, const FileUpdateChange& change,
                        const ReplaceOptions& options, ReplaceStage& failedAt) {
  failedAt = ReplaceStage::kLock;
  std::string folderPath, name;
  if (!PathSplit(path, folderPath, name)) return Fail(EISDIR, path);
  UniqueFd folder;
  if (const uint32_t winError = SharedFolderOpen(folderPath, folder); winError != kErrorSuccess) {
    return winError;
  }
  UniqueFd target;
  uint32_t winError = ExistingLock(folder.Get(), name, path, target);
  if (winError != kErrorSuccess) return winError;
  Hook(ReplacePoint::kLocked);
  std::string contents;
  winError = ReadWhole(target.Get(), maxBytes, path, contents);
  if (winError != kErrorSuccess) return winError;
  switch (change(contents)) {
    case FileUpdate::kKeep:
      SetLastError(kErrorSuccess);
      return kErrorSuccess;
    case FileUpdate::kDelete:
      failedAt = ReplaceStage::kWrite;
      if (::unlinkat(folder.Get(), name.c_str(), 0) != 0) return Fail(errno, path);
      SetLastError(kErrorSuccess);
      return kErrorSuccess;
    case FileUpdate::kReplace:
      break;
  }
  return ReplaceLocked(folder.Get(), name, path, target.Get(), contents.data(), contents.size(),
                       options, failedAt);
}

ReplaceAhead::~ReplaceAhead() { Abandon(); }

void ReplaceAhead::Abandon() {
  if (!temp_.empty()) ::unlinkat(folder_.Get(), temp_.c_str(), 0);
  temp_.clear();
  file_.Reset();
}

uint32_t ReplaceAhead::Write(const std::string& path, const void* data, size_t size,
                             const ReplaceOptions& options, ReplaceStage& failedAt) {
  Abandon();
  failedAt = ReplaceStage::kLock;
  path_ = path;
  std::string folderPath;
  if (!PathSplit(path, folderPath, name_)) return Fail(EISDIR, path);
  if (const uint32_t winError = SharedFolderOpen(folderPath, folder_); winError != kErrorSuccess) {
    return winError;
  }
  failedAt = ReplaceStage::kCreate;
  // The group a replace keeps when there is no shared one: the target's as it stands now.
  struct stat model {};
  model.st_gid = ::getegid();
  struct stat target {};
  if (::fstatat(folder_.Get(), name_.c_str(), &target, AT_SYMLINK_NOFOLLOW) == 0 &&
      S_ISREG(target.st_mode)) {
    model = target;
  }
  uint32_t winError = TempCreate(folder_.Get(), name_, path, 0600, temp_, file_);
  if (winError != kErrorSuccess) {
    temp_.clear();
    return winError;
  }
  winError = ModeApply(file_.Get(), model, options.createMode, options.secret, path);
  if (winError != kErrorSuccess) {
    Abandon();
    return winError;
  }
  failedAt = ReplaceStage::kWrite;
  if (!WriteAll(file_.Get(), data, size) || ::fsync(file_.Get()) != 0) {
    const int err = errno;
    Abandon();
    return Fail(err, path);
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

uint32_t ReplaceAhead::CommitOnce(const std::function<bool()>& unchanged, bool& committed,
                                  ReplaceStage& failedAt) {
  committed = false;
  failedAt = ReplaceStage::kLock;
  if (temp_.empty()) return Fail(EBADF, path_);
  UniqueFd target;
  uint32_t winError = ExistingLock(folder_.Get(), name_, path_, target);
  if (winError == kErrorFileNotFound) {
    SetLastError(kErrorSuccess);
    return kErrorSuccess;
  }
  if (winError != kErrorSuccess) return winError;
  Hook(ReplacePoint::kLocked);
  if (!unchanged()) {
    SetLastError(kErrorSuccess);
    return kErrorSuccess;
  }
  failedAt = ReplaceStage::kWrite;
  if (::renameat(folder_.Get(), temp_.c_str(), folder_.Get(), name_.c_str()) != 0) {
    const int err = errno;
    Abandon();
    return Fail(err, path_);
  }
  temp_.clear();
  file_.Reset();
  committed = true;
  // Make the rename itself durable.
  if (UniqueFd listing = SharedFolderForListing(folder_.Get())) ::fsync(listing.Get());
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

void SetReplaceHookForTest(void (*hook)(ReplacePoint)) { replaceHook.store(hook); }

std::string ReplaceTempName(const std::string& name) {
  return "." + name + "." + std::to_string(::getpid()) + "." +
         std::to_string(tempCounter.fetch_add(1)) + std::string(kTempSuffix);
}

bool IsReplaceTempName(std::string_view name, pid_t* pid) {
  // ".<name>.<pid>.<n>.tmp", read from the end.
  if (name.size() < 2 + 4 + kTempSuffix.size() || name.front() != '.' ||
      !name.ends_with(kTempSuffix)) {
    return false;
  }
  name.remove_suffix(kTempSuffix.size());
  auto number = [&name](uint64_t& value) {
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot + 1 == name.size()) return false;
    const std::string_view digits = name.substr(dot + 1);
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (ec != std::errc() || end != digits.data() + digits.size()) return false;
    name = name.substr(0, dot);
    return true;
  };
  uint64_t counter = 0;
  uint64_t writer = 0;
  if (!number(counter) || !number(writer) || name.size() < 2) return false;
  if (writer == 0 || writer > static_cast<uint64_t>(INT32_MAX)) return false;
  if (pid != nullptr) *pid = static_cast<pid_t>(writer);
  return true;
}

size_t ReplaceLeftoversRemove(const std::string& folder) {
  UniqueFd fd;
  if (SharedFolderOpen(folder, fd) != kErrorSuccess) return 0;
  return LeftoversRemoveIn(fd.Get(), 0);
}

}  // namespace kestrin::platform
