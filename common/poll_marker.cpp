#include "common/poll_marker.h"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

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
  UniqueFd dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return SetLastErrorFromErrno(errno, folder);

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
