#include "common/poll_marker.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <tuple>
#include <vector>

#include "common/path_arg.h"
#include "platform/creation_policy.h"
#include "platform/run_folder.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using namespace platform;

bool NameCharAllowed(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' ||
         c == '_' || c == '-';
}

// Temporary names differ between the writers of one process and between processes.
std::atomic<unsigned> temporaryCounter{0};

struct FolderEntry {
  timespec modified;
  std::string name;
};

bool Older(const FolderEntry& a, const FolderEntry& b) {
  return std::tie(a.modified.tv_sec, a.modified.tv_nsec, a.name) <
         std::tie(b.modified.tv_sec, b.modified.tv_nsec, b.name);
}

// Every entry of the folder but sub-folders (which no marker write makes, and which stay), with
// its modification time. A link or a pipe is only a name here: it is never followed or opened.
std::vector<FolderEntry> FolderEntries(int dirFd) {
  std::vector<FolderEntry> entries;
  const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listFd < 0) return entries;
  DIR* list = ::fdopendir(listFd);
  if (list == nullptr) {
    ::close(listFd);
    return entries;
  }
  while (const dirent* entry = ::readdir(list)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) continue;
    entries.push_back({st.st_mtim, std::string(name)});
  }
  ::closedir(list);
  return entries;
}

// Keeps the folder within its bound before a marker is added: once it holds the most it may, the
// oldest entries go until half of that is left, so that a flood of requests with distinct names
// (each its own marker, that no manager deletes) fills neither the folder nor the disk.
void FolderBound(int dirFd) {
  std::vector<FolderEntry> entries = FolderEntries(dirFd);
  if (entries.size() < kPollMarkerCapacity) return;
  std::sort(entries.begin(), entries.end(), Older);
  const size_t remove = entries.size() - kPollMarkerCapacity / 2;
  for (size_t i = 0; i < remove; ++i) ::unlinkat(dirFd, entries[i].name.c_str(), 0);
}

// The markers folder, opened without following a link; made again when it has gone (removed
// while the engine runs).
UniqueFd FolderOpen(const std::string& folder) {
  constexpr int kFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
  UniqueFd dir(::open(folder.c_str(), kFlags));
  if (!dir && errno == ENOENT && PollMarkerFolderEnsure() == kErrorSuccess) {
    dir.Reset(::open(folder.c_str(), kFlags));
  }
  return dir;
}

}  // namespace

std::string PollMarkerFolderPath() { return RunObjectPath(kPollMarkerFolderName); }

uint32_t PollMarkerFolderEnsure() {
  const std::string folder = PollMarkerFolderPath();
  if (folder.empty()) return SetLastError(kErrorInvalidName), kErrorInvalidName;
  uint32_t error = RunFolderEnsure();
  if (error != kErrorSuccess) return error;
  error = PolicyMakeFolder(folder);
  return error == kErrorAlreadyExists ? kErrorSuccess : error;
}

std::string PollMarkerName(std::string_view path) {
  std::string utf8;
  if (!PathArg(path).ToUtf8(utf8)) return {};
  const std::string prefix = PollMarkerFolderPath() + "/";
  if (prefix.size() < 2 || utf8.size() <= prefix.size() ||
      utf8.compare(0, prefix.size(), prefix) != 0) {
    return {};
  }
  std::string name = utf8.substr(prefix.size());
  if (name == "." || name == "..") return {};
  for (char c : name) {
    if (!NameCharAllowed(c)) return {};
  }
  return name;
}

uint32_t PollMarkerWrite(std::string_view path) {
  const std::string name = PollMarkerName(path);
  if (name.empty()) return SetLastError(kErrorInvalidName), kErrorInvalidName;
  const std::string folder = PollMarkerFolderPath();
  UniqueFd dir = FolderOpen(folder);
  if (!dir) return SetLastErrorFromErrno(errno, folder);
  FolderBound(dir.Get());

  std::string temporary;
  UniqueFd file;
  for (int attempt = 0; attempt < 100 && !file; ++attempt) {
    temporary = "." + name + "." + std::to_string(::getpid()) + "." +
                std::to_string(temporaryCounter.fetch_add(1));
    file.Reset(::openat(dir.Get(), temporary.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kSharedFileMode));
    if (!file && errno != EEXIST) return SetLastErrorFromErrno(errno, folder);
  }
  if (!file) return SetLastError(kErrorFileExists), kErrorFileExists;

  uint32_t error = PolicyApplyToFd(file.Get(), kSharedFileMode);
  if (error == kErrorSuccess && ::write(file.Get(), "1", 1) != 1) {
    error = SetLastErrorFromErrno(errno == 0 ? EIO : errno);
  }
  file.Reset();
  if (error == kErrorSuccess &&
      ::renameat(dir.Get(), temporary.c_str(), dir.Get(), name.c_str()) != 0) {
    error = SetLastErrorFromErrno(errno, folder);
  }
  if (error != kErrorSuccess) {
    ::unlinkat(dir.Get(), temporary.c_str(), 0);
    return error;
  }
  SetLastError(kErrorSuccess);
  return kErrorSuccess;
}

}  // namespace kestrin
