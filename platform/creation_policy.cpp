#include "platform/creation_policy.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin::platform {
namespace {

// -1: no group; -2: not overridden (tests set a real id or -1).
constexpr int64_t kNoGroup = -1;
constexpr int64_t kNotOverridden = -2;
std::atomic<int64_t> groupOverride{kNotOverridden};

std::optional<gid_t> LookUpSharedGroup() {
  long size = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<size_t>(size) : 4096);
  for (;;) {
    group entry{};
    group* found = nullptr;
    const int rc = ::getgrnam_r(kSharedGroupName, &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (1u << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr) return std::nullopt;
    return found->gr_gid;
  }
}

// The umask the program started with, before CreationPolicyApply replaced it; -1 while it has not.
std::atomic<int> startUmask{-1};

}  // namespace

void CreationPolicyApply() { startUmask.store(static_cast<int>(::umask(kPolicyUmask))); }

std::optional<gid_t> SharedGroup() {
  const int64_t forced = groupOverride.load();
  if (forced != kNotOverridden) {
    if (forced == kNoGroup) return std::nullopt;
    return static_cast<gid_t>(forced);
  }
  static std::once_flag once;
  static std::optional<gid_t> group;
  std::call_once(once, [] { group = LookUpSharedGroup(); });
  return group;
}

void SetSharedGroupForTest(std::optional<gid_t> group) {
  groupOverride.store(group ? static_cast<int64_t>(*group) : kNoGroup);
}

void ResetSharedGroupForTest() { groupOverride.store(kNotOverridden); }

namespace {

// Whether the account `name` belongs to `group` by its group list.
bool AccountInGroup(const std::string& name, gid_t primaryGroup, gid_t group) {
  std::vector<gid_t> groups(64);
  // The list may grow between the call that sized it and the next: try again a few times.
  for (int attempt = 0; attempt < 4; ++attempt) {
    int count = static_cast<int>(groups.size());
    if (::getgrouplist(name.c_str(), primaryGroup, groups.data(), &count) >= 0) {
      groups.resize(static_cast<size_t>(count));
      return std::find(groups.begin(), groups.end(), group) != groups.end();
    }
    groups.resize(std::max(static_cast<size_t>(count), groups.size() * 2));
  }
  return false;
}

}  // namespace

bool AccountOf(uid_t uid, std::string& name, gid_t& primaryGroup) {
  const long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
  constexpr size_t kBufferLimit = size_t{1} << 20;
  for (;;) {
    passwd entry{};
    passwd* found = nullptr;
    const int rc = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < kBufferLimit) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (rc != 0 || found == nullptr) return false;
    name = entry.pw_name;
    primaryGroup = entry.pw_gid;
    return true;
  }
}

bool PolicyUserAllowed(uid_t uid, gid_t gid) {
  if (uid == 0 || uid == ::geteuid()) return true;
  const std::optional<gid_t> shared = SharedGroup();
  if (!shared) return false;
  if (gid == *shared) return true;
  std::string name;
  gid_t primaryGroup = 0;
  if (!AccountOf(uid, name, primaryGroup)) return false;
  return primaryGroup == *shared || AccountInGroup(name, primaryGroup, *shared);
}

uint32_t PolicyApplyToFd(int fd, mode_t mode) {
  // The group first: a group change by an unprivileged owner clears the set-group-id bit.
  if (const auto group = SharedGroup()) {
    if (::fchown(fd, static_cast<uid_t>(-1), *group) != 0) {
      // A creator outside the group cannot hand the object over; it keeps the creator's group.
    }
  }
  if (::fchmod(fd, mode) != 0) return SetLastErrorFromErrno(errno);
  return kErrorSuccess;
}

uint32_t PolicyApplyToPath(const std::string& path, mode_t mode) {
  // The socket file is reached without following a link and changed through that very reference,
  // so a link or another file swapped in at the name keeps its mode and group.
  UniqueFd node(::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
  if (!node) return SetLastErrorFromErrno(errno, path);
  struct stat st {};
  if (::fstat(node.Get(), &st) != 0) return SetLastErrorFromErrno(errno, path);
  if (!S_ISSOCK(st.st_mode)) return SetLastErrorFromErrno(EACCES, path);
  if (const auto group = SharedGroup()) {
    if (::fchownat(node.Get(), "", static_cast<uid_t>(-1), *group, AT_EMPTY_PATH) != 0) {
      // As above: the object keeps the creator's group.
    }
  }
  // fchmod does not take an O_PATH descriptor; its name under /proc does, and names no link.
  const std::string byDescriptor = "/proc/self/fd/" + std::to_string(node.Get());
  if (::chmod(byDescriptor.c_str(), mode) != 0) return SetLastErrorFromErrno(errno, path);
  return kErrorSuccess;
}

uint32_t PolicyMakeFolder(const std::string& path) {
  // The parent is reached by the shared-folder walk, so a link that a group member put on the way
  // does not take the new folder elsewhere.
  std::string parentPath, name;
  if (!PathSplit(path, parentPath, name)) return SetLastErrorFromErrno(EINVAL, path);
  UniqueFd parent;
  if (const uint32_t winError = SharedFolderOpen(parentPath, parent); winError != kErrorSuccess) {
    return winError;
  }
  if (::mkdirat(parent.Get(), name.c_str(), kSharedFolderMode & 0777) != 0) {
    return SetLastErrorFromErrno(errno, path, ExistsMeaning::kAlreadyExists);
  }
  // mkdir takes neither the set-group-id bit nor a group from its mode; set both on the folder
  // just made, through a descriptor so that a name swapped in meanwhile is never touched.
  UniqueFd fd(
      ::openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return SetLastErrorFromErrno(errno, path);
  const uint32_t winError = PolicyApplyToFd(fd.Get(), kSharedFolderMode);
  if (winError == kErrorSuccess) SetLastError(kErrorSuccess);
  return winError;
}

namespace {

// Whether a folder follows the shared rule: the group's rights and the set-group-id bit, and the
// shared group when there is one.
bool IsSharedFolder(const struct stat& st) {
  if ((st.st_mode & (S_ISGID | S_IRWXG)) != (S_ISGID | S_IRWXG)) return false;
  const std::optional<gid_t> shared = SharedGroup();
  return !shared || st.st_gid == *shared;
}

// The mode of a level made outside the shared folders. Root's levels lie on the way to folders
// that the group's members must reach, whatever umask root started with (the service's unit gives
// 0007, which would close them to everybody but root): they are 0755. A user's own are as mkdir -p
// makes them, from the umask the program started with; -1 leaves the mode mkdir gave.
int LevelMode() {
  if (::geteuid() == 0) return 0755;
  const int umaskAtStart = startUmask.load();
  return umaskAtStart >= 0 ? static_cast<int>(0777 & ~static_cast<mode_t>(umaskAtStart)) : -1;
}

// Makes one missing level on the way to a folder. Inside a shared folder it is shared like the
// folders around it; anywhere else (a user's home, say) it is the process user's own, with the
// user's group and the mode of LevelMode.
uint32_t LevelMake(const std::string& path) {
  std::string parentPath, name;
  if (!PathSplit(path, parentPath, name)) return SetLastErrorFromErrno(EINVAL, path);
  UniqueFd parent;
  if (const uint32_t winError = SharedFolderOpen(parentPath, parent); winError != kErrorSuccess) {
    return winError;
  }
  struct stat parentStatus {};
  if (::fstat(parent.Get(), &parentStatus) != 0) return SetLastErrorFromErrno(errno, path);
  if (IsSharedFolder(parentStatus)) return PolicyMakeFolder(path);
  if (::mkdirat(parent.Get(), name.c_str(), 0777) != 0) {
    return SetLastErrorFromErrno(errno, path, ExistsMeaning::kAlreadyExists);
  }
  if (const int mode = LevelMode(); mode >= 0) {
    UniqueFd fd(
        ::openat(parent.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || ::fchmod(fd.Get(), static_cast<mode_t>(mode)) != 0) {
      return SetLastErrorFromErrno(errno, path);
    }
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

}  // namespace

uint32_t PolicyMakeLevelsAbove(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    const std::string level = path.substr(0, slash);
    if (IsFolder(level)) continue;
    const uint32_t winError = LevelMake(level);
    if (winError != kErrorSuccess && winError != kErrorAlreadyExists) return winError;
  }
  return kErrorSuccess;
}

namespace {

// Whether the entry `name` of a folder owned by `owner` is something the programs make there: a
// file with one name and no rights for others, or a folder of the shared rule, of the folder's
// owner (the manager) or of this process (the engine); or a symbolic link of theirs (oui.txt, which
// leads into the system's data). Anything else, a member's ~/.profile say, means that the folder
// is somebody's own and not the programs'.
bool ProgramsEntry(int folderFd, const char* name, uid_t owner) {
  struct stat st {};
  if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  if (st.st_uid != owner && st.st_uid != ::geteuid()) return false;
  if (S_ISLNK(st.st_mode)) return true;
  if (S_ISREG(st.st_mode)) return st.st_nlink == 1 && (st.st_mode & S_IRWXO) == 0;
  return S_ISDIR(st.st_mode) && (st.st_mode & (S_ISGID | S_IRWXG)) == (S_ISGID | S_IRWXG);
}

// Whether a file is one this process made with the creation rule: its own, one name, and the mode
// a shared file (0660) or a secret without the shared group (0600) is given. A file of root's that
// only root's group may read (0640), moved in by somebody, is not.
bool OwnFile(const struct stat& st) {
  const mode_t mode = st.st_mode & 07777;
  return S_ISREG(st.st_mode) && st.st_nlink == 1 && st.st_uid == ::geteuid() &&
         (mode == kSharedFileMode || mode == 0600);
}

}  // namespace

uint32_t PolicyFolderRepair(const std::string& path, std::optional<uid_t> configuredBy,
                            bool& repaired, std::string& why) {
  repaired = false;
  why.clear();
  const std::optional<gid_t> shared = SharedGroup();
  // The folder itself is no link: a link at a configured folder names somebody else's folder.
  UniqueFd reached;
  if (const uint32_t winError = SharedFolderOpenNoLink(path, reached); winError != kErrorSuccess) {
    return winError;
  }
  // Changed through a descriptor of the very folder that was checked.
  UniqueFd folder = SharedFolderForListing(reached.Get());
  if (!folder) return SetLastErrorFromErrno(errno, path);
  struct stat st {};
  if (::fstat(folder.Get(), &st) != 0) return SetLastErrorFromErrno(errno, path);
  SetLastError(kErrorSuccess);
  if (!shared || IsSharedFolder(st)) return kErrorSuccess;
  // Only a folder that the member who configured it made for the programs is handed over: never
  // one of root's, which may be a system folder named by mistake, nor another user's, which a
  // member may have renamed into the configured place, nor one that holds anything the programs
  // did not make (a member's home named by mistake).
  if (st.st_uid == 0) {
    why = "it is root's, and a folder of root's is never changed";
    return kErrorSuccess;
  }
  if (!configuredBy || st.st_uid != *configuredBy) {
    why = "it is user " + std::to_string(st.st_uid) + "'s, who did not write the configuration";
    return kErrorSuccess;
  }
  if (!PolicyUserAllowed(st.st_uid, st.st_gid)) {
    why = "its owner is no member of the group";
    return kErrorSuccess;
  }
  UniqueFd listing(::dup(folder.Get()));
  DIR* entries = listing ? ::fdopendir(listing.Get()) : nullptr;
  if (entries == nullptr) return SetLastErrorFromErrno(errno, path);
  listing.Release();
  std::vector<std::string> names;
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if (!ProgramsEntry(folder.Get(), entry->d_name, st.st_uid)) {
      why = "it holds " + std::string(name) + ", which the programs did not make";
      break;
    }
    names.emplace_back(name);
  }
  ::closedir(entries);
  if (!why.empty()) return kErrorSuccess;

  if (::fchown(folder.Get(), static_cast<uid_t>(-1), *shared) != 0 ||
      ::fchmod(folder.Get(), kSharedFolderMode) != 0) {
    return SetLastErrorFromErrno(errno, path);
  }
  repaired = true;
  // The files that this process made there before take the group too, so that the members may
  // read them; nothing else does.
  for (const std::string& name : names) {
    UniqueFd file(::openat(folder.Get(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    struct stat fileStatus {};
    if (!file || ::fstat(file.Get(), &fileStatus) != 0 || !OwnFile(fileStatus) ||
        fileStatus.st_gid == *shared) {
      continue;
    }
    // A file whose group cannot be changed stays as it was; a file the engine rewrites takes the
    // folder's group.
    if (::fchownat(file.Get(), "", static_cast<uid_t>(-1), *shared, AT_EMPTY_PATH) != 0) continue;
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

namespace {

std::string GroupName(gid_t gid) {
  const long hint = ::sysconf(_SC_GETGR_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
  for (;;) {
    group entry{};
    group* found = nullptr;
    const int rc = ::getgrgid_r(gid, &entry, buffer.data(), buffer.size(), &found);
    if (rc == ERANGE && buffer.size() < (size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    return rc == 0 && found != nullptr ? entry.gr_name : std::to_string(gid);
  }
}

bool InSharedGroup() {
  const std::optional<gid_t> shared = SharedGroup();
  if (!shared) return false;
  if (::getegid() == *shared) return true;
  const int count = ::getgroups(0, nullptr);
  std::vector<gid_t> groups(count > 0 ? static_cast<size_t>(count) : 0);
  if (count > 0 && ::getgroups(count, groups.data()) < 0) return false;
  return std::find(groups.begin(), groups.end(), *shared) != groups.end();
}

}  // namespace

std::optional<WriteRefusal> PolicyWriteRefusal(const std::string& path) {
  WriteRefusal refusal;
  struct stat st {};
  if (::fstatat(AT_FDCWD, path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
      ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS | AT_SYMLINK_NOFOLLOW) != 0 &&
      (errno == EACCES || errno == EPERM)) {
    refusal.path = path;
  } else {
    const std::string folder = path.substr(0, std::max<size_t>(path.find_last_of('/'), 1));
    if (::stat(folder.c_str(), &st) != 0 ||
        ::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0 ||
        (errno != EACCES && errno != EPERM)) {
      return std::nullopt;
    }
    refusal.path = folder;
    refusal.folder = true;
  }
  std::string name;
  gid_t primary = 0;
  refusal.owner = AccountOf(st.st_uid, name, primary) ? name : std::to_string(st.st_uid);
  refusal.group = GroupName(st.st_gid);
  refusal.mode = st.st_mode & 07777;
  refusal.inSharedGroup = InSharedGroup();
  return refusal;
}

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace kestrin::platform
