#include "platform/shared_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <mutex>

#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

// The errno that the last error of a refusal carries: no system call's.
constexpr int kRefusalErrno = -1;

std::atomic<RefusalSink> refusalSink{nullptr};
thread_local bool inSink = false;

// A name that stays refused would be reported at every try (the engine's log opens its file for
// every line): the same name with the same reason is reported once a minute at most.
constexpr auto kRepeatQuiet = std::chrono::seconds(60);
struct Reported {
  std::string key;
  std::chrono::steady_clock::time_point at;
};
std::mutex reportedLock;  // guards reported and nextSlot
std::array<Reported, 16> reported;
size_t nextSlot = 0;

bool ReportDue(std::string_view path, std::string_view reason) {
  std::string key(path);
  key += '\0';
  key += reason;
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard hold(reportedLock);
  for (Reported& entry : reported) {
    if (entry.key == key) {
      if (now - entry.at < kRepeatQuiet) return false;
      entry.at = now;
      return true;
    }
  }
  reported[nextSlot] = Reported{std::move(key), now};
  nextSlot = (nextSlot + 1) % reported.size();
  return true;
}

// A link is followed only where nobody but the folder's owner and root can have put it.
bool LinkTrusted(const struct stat& holder, const struct stat& link) {
  if ((holder.st_mode & (S_IWGRP | S_IWOTH)) == 0) return true;
  return (holder.st_mode & S_ISVTX) != 0 && (link.st_uid == 0 || link.st_uid == holder.st_uid);
}

uint32_t PathNotFound(int err) {
  SetLastError(kErrorPathNotFound, err);
  return kErrorPathNotFound;
}

uint32_t Walk(const std::string& folder, bool refuseLastLink, UniqueFd& out) {
  out.Reset();
  if (folder.empty()) return PathNotFound(ENOENT);
  UniqueFd current(::open(folder.front() == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!current) return SetLastErrorFromErrno(errno);
  size_t start = 0;
  while (start < folder.size()) {
    size_t end = folder.find('/', start);
    if (end == std::string::npos) end = folder.size();
    const std::string part = folder.substr(start, end - start);
    const size_t next = folder.find_first_not_of('/', end);
    const bool last = next == std::string::npos;
    start = last ? folder.size() : next;
    if (part.empty() || part == ".") continue;

    const std::string reached = folder.substr(0, end);
    UniqueFd entry(::openat(current.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
      if (errno == ENOENT || errno == ENOTDIR) return PathNotFound(errno);
      return SetLastErrorFromErrno(errno, reached);
    }
    struct stat st {};
    if (::fstat(entry.Get(), &st) != 0) return SetLastErrorFromErrno(errno, reached);
    if (S_ISLNK(st.st_mode)) {
      if (last && refuseLastLink) return SharedNameRefused(reached, "a symbolic link");
      struct stat holder {};
      if (::fstat(current.Get(), &holder) != 0) return SetLastErrorFromErrno(errno, reached);
      if (!LinkTrusted(holder, st)) {
        return SharedNameRefused(reached, "a symbolic link in a folder that others may change");
      }
      entry.Reset(::openat(current.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
      if (!entry) {
        if (errno == ENOENT || errno == ENOTDIR) return PathNotFound(errno);
        return SetLastErrorFromErrno(errno, reached);
      }
      if (::fstat(entry.Get(), &st) != 0) return SetLastErrorFromErrno(errno, reached);
    }
    if (!S_ISDIR(st.st_mode)) return PathNotFound(ENOTDIR);
    current = std::move(entry);
  }
  out = std::move(current);
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

}  // namespace

bool PathSplit(const std::string& path, std::string& folder, std::string& name) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) {
    name = path;
    folder = std::string(1, '.');
  } else {
    name = path.substr(slash + 1);
    const size_t kept = path.find_last_not_of('/', slash);
    folder = kept == std::string::npos ? std::string(1, '/') : path.substr(0, kept + 1);
  }
  return !name.empty() && name != "." && name != "..";
}

uint32_t SharedFolderOpen(const std::string& folder, UniqueFd& out) {
  return Walk(folder, false, out);
}

uint32_t SharedFolderOpenNoLink(const std::string& folder, UniqueFd& out) {
  return Walk(folder, true, out);
}

UniqueFd SharedFolderForListing(int folderFd) {
  return UniqueFd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

const char* FileKindText(mode_t mode) {
  switch (mode & S_IFMT) {
    case S_IFREG:
      return "a regular file";
    case S_IFDIR:
      return "a folder";
    case S_IFLNK:
      return "a symbolic link";
    case S_IFIFO:
      return "a FIFO";
    case S_IFSOCK:
      return "a socket";
    case S_IFCHR:
      return "a character device";
    case S_IFBLK:
      return "a block device";
    default:
      return "a file of unknown kind";
  }
}

uint32_t SharedNameRefused(std::string_view path, std::string_view reason) {
  if (ReportDue(path, reason)) {
    ::openlog("kestrin", LOG_PID | LOG_NDELAY, LOG_DAEMON);
    ::syslog(LOG_WARNING, "refused %.*s: it is %.*s", static_cast<int>(path.size()), path.data(),
             static_cast<int>(reason.size()), reason.data());
    ::closelog();
    const RefusalSink sink = refusalSink.load();
    if (sink != nullptr && !inSink) {
      inSink = true;
      sink(path, reason);
      inSink = false;
    }
  }
  SetLastError(kErrorAccessDenied, kRefusalErrno);
  return kErrorAccessDenied;
}

bool LastErrorIsRefusal() {
  return GetLastError() == kErrorAccessDenied && GetLastErrno() == kRefusalErrno;
}

void SetRefusalSink(RefusalSink sink) { refusalSink.store(sink); }

}  // namespace kestrin::platform
