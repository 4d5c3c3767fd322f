#include "platform/shared_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <syslog.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

// The errno that the last error of a refusal carries: no system call's.
constexpr int kRefusalErrno = -1;

std::atomic<RefusalSink> refusalSink{nullptr};
thread_local bool inSink = false;
thread_local std::string lastRefusal;

// A name that stays refused would be reported at every try (the engine's log opens its file for
// every line): the same name with the same reason is reported once a minute at most, however many
// names there are. And since a member can make any number of such names, all refusals together
// report at most kRefusalLinesPerMinute in a minute; the others are counted, and the count goes
// out as one line with the first report of a later minute.
constexpr auto kRepeatQuiet = std::chrono::seconds(60);
constexpr uint32_t kRefusalLinesPerMinute = 20;

struct RefusalReports {
  std::mutex lock;  // guards everything below
  // When each name (with its reason) was last reported: only names reported in the last minute
  // are kept, so the memory holds at most two minutes' worth of lines.
  std::unordered_map<std::string, std::chrono::steady_clock::time_point> reported;
  std::chrono::steady_clock::time_point minuteStart{};
  uint32_t linesThisMinute = 0;
  uint64_t unreported = 0;        // refusals left out for the minute's limit, not yet told
  std::chrono::seconds shift{0};  // tests only: how far the clock was moved on
};
RefusalReports refusalReports;

// Whether to report the refusal now; `unreported` receives the count of refusals left out before
// it that this report is to tell of (0 for none).
bool ReportDue(std::string_view path, std::string_view reason, uint64_t& unreported) {
  unreported = 0;
  std::string key(path);
  key += '\0';
  key += reason;
  RefusalReports& r = refusalReports;
  std::lock_guard hold(r.lock);
  const auto now = std::chrono::steady_clock::now() + r.shift;
  if (now - r.minuteStart >= kRepeatQuiet) {
    r.minuteStart = now;
    r.linesThisMinute = 0;
    std::erase_if(r.reported,
                  [&](const auto& entry) { return now - entry.second >= kRepeatQuiet; });
  }
  const auto found = r.reported.find(key);
  if (found != r.reported.end() && now - found->second < kRepeatQuiet) return false;
  if (r.linesThisMinute >= kRefusalLinesPerMinute) {
    ++r.unreported;
    return false;
  }
  ++r.linesThisMinute;
  r.reported[std::move(key)] = now;
  unreported = std::exchange(r.unreported, 0);
  return true;
}

// Whether a folder's mode lets somebody besides its owner (and root) add or replace names in it.
bool OthersMayWrite(const struct stat& folder) {
  return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0;
}

// Why the link `link` in the folder `holder` is not followed, or null when it may be.
//
// Root and the program's own user are trusted wherever they put a link. So is the owner of any
// other folder, as long as the walk has passed no folder that others may write: up to there the
// folders are where the administrator chose to keep the shared folders (the configured folders
// themselves may be links), and whoever owns them controls the path anyway. Below such a folder,
// any member of the group may have made a folder of their own, so another user's folder vouches
// for nothing there.
const char* LinkRefusal(const struct stat& holder, const struct stat& link, bool belowShared) {
  const auto trusted = [&](uid_t uid) {
    return uid == 0 || uid == ::geteuid() || (!belowShared && uid == holder.st_uid);
  };
  if (!OthersMayWrite(holder)) {
    if (trusted(holder.st_uid)) return nullptr;
    return "a symbolic link in a folder that another user owns";
  }
  // In a sticky folder only the link's owner, the folder's owner and root may replace the link.
  if ((holder.st_mode & S_ISVTX) != 0 && trusted(holder.st_uid) && trusted(link.st_uid)) {
    return nullptr;
  }
  return "a symbolic link in a folder that others may change";
}

constexpr char kLinkOutOfOwnersFolders[] =
    "a symbolic link of another user that leads to a folder that user does not own";

uint32_t PathNotFound(int err) {
  SetLastError(kErrorPathNotFound, err);
  return kErrorPathNotFound;
}

// Links one walk follows at most, as many as the kernel would.
constexpr int kLinksMax = 40;

// Where a walk stands: the folder reached (O_PATH), its status, and whether the walk has entered
// a folder that others may write on its way there.
struct WalkPoint {
  UniqueFd folder;
  struct stat st {};
  bool belowShared = false;
};

uint32_t PointAtStart(const char* start, WalkPoint& point) {
  point.folder.Reset(::open(start, O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!point.folder) return SetLastErrorFromErrno(errno);
  if (::fstat(point.folder.Get(), &point.st) != 0) return SetLastErrorFromErrno(errno);
  point.belowShared = OthersMayWrite(point.st);
  return kErrorSuccess;
}

// Walks `path` from `point` one name at a time, leaving `point` at the folder it names. A link on
// the way is judged by the rule above and then walked itself, its target name by name by the
// same rule, so that no link is ever left to the kernel to follow. `shownBase` goes before the
// names a refusal reports (the folder of the link whose relative target this is).
uint32_t WalkFrom(WalkPoint& point, const std::string& path, const std::string& shownBase,
                  bool refuseLastLink, int& linksLeft) {
  size_t start = path.find_first_not_of('/');
  while (start != std::string::npos && start < path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string part = path.substr(start, end - start);
    const size_t next = path.find_first_not_of('/', end);
    const bool last = next == std::string::npos;
    start = next;
    if (part == ".") continue;

    const std::string reached = shownBase + path.substr(0, end);
    UniqueFd entry(::openat(point.folder.Get(), part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) {
      if (errno == ENOENT || errno == ENOTDIR) return PathNotFound(errno);
      return SetLastErrorFromErrno(errno, reached);
    }
    struct stat st {};
    if (::fstat(entry.Get(), &st) != 0) return SetLastErrorFromErrno(errno, reached);
    if (S_ISLNK(st.st_mode)) {
      if (last && refuseLastLink) return SharedNameRefused(reached, "a symbolic link");
      if (const char* refusal = LinkRefusal(point.st, st, point.belowShared)) {
        return SharedNameRefused(reached, refusal);
      }
      if (--linksLeft < 0) return PathNotFound(ELOOP);
      std::array<char, PATH_MAX> target{};
      const ssize_t length = ::readlinkat(entry.Get(), "", target.data(), target.size());
      if (length < 0) return SetLastErrorFromErrno(errno, reached);
      if (length == 0 || static_cast<size_t>(length) >= target.size()) {
        return PathNotFound(ENAMETOOLONG);
      }
      const std::string targetPath(target.data(), static_cast<size_t>(length));
      WalkPoint linked;
      if (targetPath.front() == '/') {
        if (const uint32_t winError = PointAtStart("/", linked); winError != kErrorSuccess) {
          return winError;
        }
      } else {
        linked.folder.Reset(::openat(point.folder.Get(), ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!linked.folder) return SetLastErrorFromErrno(errno, reached);
        linked.st = point.st;
        linked.belowShared = point.belowShared;
      }
      const std::string linkFolder = reached.substr(0, reached.size() - part.size());
      const uint32_t winError = WalkFrom(
          linked, targetPath, targetPath.front() == '/' ? "" : linkFolder, false, linksLeft);
      if (winError != kErrorSuccess) return winError;
      // A user's own link leads only into that user's own folders, so that nobody but root can
      // send the programs, and the engine that runs as root, into another user's folder.
      if (st.st_uid != 0 && st.st_uid != ::geteuid() && linked.st.st_uid != st.st_uid) {
        return SharedNameRefused(reached, kLinkOutOfOwnersFolders);
      }
      point = std::move(linked);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) return PathNotFound(ENOTDIR);
    point.folder = std::move(entry);
    point.st = st;
    point.belowShared = point.belowShared || OthersMayWrite(st);
  }
  return kErrorSuccess;
}

uint32_t Walk(const std::string& folder, bool refuseLastLink, UniqueFd& out) {
  out.Reset();
  if (folder.empty()) return PathNotFound(ENOENT);
  WalkPoint point;
  const bool absolute = folder.front() == '/';
  if (const uint32_t winError = PointAtStart(absolute ? "/" : ".", point);
      winError != kErrorSuccess) {
    return winError;
  }
  // Nothing is known of the folders above the working folder: a relative path is walked as if
  // others might write one of them.
  if (!absolute) point.belowShared = true;
  int linksLeft = kLinksMax;
  if (const uint32_t winError = WalkFrom(point, folder, "", refuseLastLink, linksLeft);
      winError != kErrorSuccess) {
    return winError;
  }
  out = std::move(point.folder);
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

UniqueFd ReachedFileOpen(int reached, const struct stat& checked, int flags) {
  const std::string self = "/proc/self/fd/" + std::to_string(reached);
  UniqueFd fd(::open(self.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd) {
    // The file was reached, so it is not missing: without /proc there is no way to open it.
    if (errno == ENOENT) {
      SetLastError(kErrorNotSupported, ENOENT);
    } else {
      SetLastErrorFromErrno(errno);
    }
    return fd;
  }
  struct stat st {};
  if (::fstat(fd.Get(), &st) != 0 || st.st_dev != checked.st_dev || st.st_ino != checked.st_ino) {
    SetLastError(kErrorAccessDenied);
    fd.Reset();
  }
  return fd;
}

namespace {

// The access control list as the kernel hands it out (system.posix_acl_access): a version word,
// then entries of a tag, the permission bits and a user or group id, all little-endian.
constexpr char kAccessAclName[] = "system.posix_acl_access";
constexpr uint32_t kAclVersion = 2;
constexpr size_t kAclEntryBytes = 8;
constexpr size_t kAclMaxBytes = 64 * 1024;

}  // namespace

bool EveryUserMay(int fd, const struct stat& st, unsigned permission) {
  const mode_t mode = st.st_mode;
  if ((mode & (permission << 6)) == 0 || (mode & (permission << 3)) == 0 ||
      (mode & permission) == 0) {
    return false;
  }
  // An O_PATH descriptor takes no fgetxattr; its name under /proc does, and names no link.
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  std::string acl(kAclMaxBytes, '\0');
  const ssize_t size = ::getxattr(self.c_str(), kAccessAclName, acl.data(), acl.size());
  if (size < 0) return errno == ENODATA || errno == EOPNOTSUPP;  // the mode bits are all
  if (static_cast<size_t>(size) < 4 || (static_cast<size_t>(size) - 4) % kAclEntryBytes != 0) {
    return false;
  }
  const auto* bytes = reinterpret_cast<const unsigned char*>(acl.data());
  const uint32_t version = bytes[0] | bytes[1] << 8 | bytes[2] << 16 | uint32_t{bytes[3]} << 24;
  if (version != kAclVersion) return false;
  // Every entry (the owner, each named user and group, the owning group, the mask, the others)
  // must grant it: then no user, whichever entries are theirs, is refused it.
  for (size_t at = 4; at < static_cast<size_t>(size); at += kAclEntryBytes) {
    const unsigned granted = bytes[at + 2] | bytes[at + 3] << 8;
    if ((granted & permission) == 0) return false;
  }
  return true;
}

bool ProcFolderUsable() {
  return UniqueFd(::open("/proc/self/fd", O_RDONLY | O_DIRECTORY | O_CLOEXEC)).Valid();
}

const char* ReachedFileFoldersClosed(int reached, const struct stat& checked) {
  constexpr const char* kUnknownWay = "a file whose folders cannot be checked";
  constexpr const char* kClosedFolder = "a file in a folder closed to some users";
  // The way as the system names it now (a file removed meanwhile has none), walked again name by
  // name from the root without following anything, and accepted only when it still leads to the
  // very file that was reached.
  std::array<char, PATH_MAX> way{};
  const std::string self = "/proc/self/fd/" + std::to_string(reached);
  const ssize_t length = ::readlink(self.c_str(), way.data(), way.size());
  if (length <= 0 || static_cast<size_t>(length) >= way.size() || way[0] != '/') {
    return kUnknownWay;
  }
  const std::string path(way.data(), static_cast<size_t>(length));
  std::string folderPath, name;
  if (!PathSplit(path, folderPath, name)) return kUnknownWay;
  UniqueFd folder(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (!folder) return kUnknownWay;
  size_t start = 0;
  for (;;) {
    struct stat st {};
    if (::fstat(folder.Get(), &st) != 0) return kUnknownWay;
    if (!EveryUserMay(folder.Get(), st, kMaySearch)) return kClosedFolder;
    start = folderPath.find_first_not_of('/', start);
    if (start == std::string::npos) break;
    const size_t end = std::min(folderPath.find('/', start), folderPath.size());
    const std::string part = folderPath.substr(start, end - start);
    start = end;
    folder.Reset(
        ::openat(folder.Get(), part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return kUnknownWay;
  }
  struct stat named {};
  if (::fstatat(folder.Get(), name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      named.st_dev != checked.st_dev || named.st_ino != checked.st_ino) {
    return kUnknownWay;
  }
  return nullptr;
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

namespace {

// Writes one line to the system log and to the program's sink.
void RefusalReport(std::string_view path, std::string_view reason) {
  ::openlog("kestrin", LOG_PID | LOG_NDELAY, LOG_DAEMON);
  if (path.empty()) {
    ::syslog(LOG_WARNING, "refused %.*s", static_cast<int>(reason.size()), reason.data());
  } else {
    ::syslog(LOG_WARNING, "refused %.*s: it is %.*s", static_cast<int>(path.size()), path.data(),
             static_cast<int>(reason.size()), reason.data());
  }
  ::closelog();
  const RefusalSink sink = refusalSink.load();
  if (sink != nullptr && !inSink) {
    inSink = true;
    sink(path, reason);
    inSink = false;
  }
}

}  // namespace

uint32_t SharedNameRefused(std::string_view path, std::string_view reason) {
  lastRefusal.assign(path);
  lastRefusal += ": it is ";
  lastRefusal += reason;
  uint64_t unreported = 0;
  if (ReportDue(path, reason, unreported)) {
    if (unreported != 0) {
      RefusalReport("", std::to_string(unreported) +
                            " more times, not listed: too many refusals in a minute");
    }
    RefusalReport(path, reason);
  }
  SetLastError(kErrorAccessDenied, kRefusalErrno);
  return kErrorAccessDenied;
}

void RefusalReportsResetForTest() {
  std::lock_guard hold(refusalReports.lock);
  refusalReports.reported.clear();
  refusalReports.linesThisMinute = 0;
  refusalReports.unreported = 0;
  refusalReports.minuteStart = {};
}

void RefusalReportsAdvanceForTest(std::chrono::seconds by) {
  std::lock_guard hold(refusalReports.lock);
  refusalReports.shift += by;
}

bool LastErrorIsRefusal() {
  return GetLastError() == kErrorAccessDenied && GetLastErrno() == kRefusalErrno;
}

const std::string& LastRefusalText() { return lastRefusal; }

void SetRefusalSink(RefusalSink sink) { refusalSink.store(sink); }

}  // namespace kestrin::platform
