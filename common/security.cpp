#include "common/security.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "platform/creation_policy.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using namespace platform;

int FolderCode(uint32_t winError) {
  switch (winError) {
    case kErrorPathNotFound:
      return kLibFolderPathNotFound;
    case kErrorAccessDenied:
      return kLibFolderAccessDenied;
    case kErrorAlreadyExists:
      return kLibFolderExists;
    default:
      return kLibFolderFailed;
  }
}

bool ExtensionListed(std::string_view name, const FolderDeleteFilter* filter) {
  const size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot + 1 == name.size()) return true;
  if (filter == nullptr) return false;
  const std::string extension(name.substr(dot + 1));
  for (const std::string& listed : filter->extensions) {
    if (::strcasecmp(extension.c_str(), listed.c_str()) == 0) return true;
  }
  return false;
}

bool FilterAdmits(int folderFd, const char* name, uint32_t flags,
                  const FolderDeleteFilter* filter) {
  if (flags & kFolderDeleteByExtension) return ExtensionListed(name, filter);
  if (filter == nullptr || !filter->writtenBefore) return true;
  struct stat st {};
  if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) return false;
  return st.st_mtime < *filter->writtenBefore;
}

// Empties the open folder `folderFd`. Every entry is looked at without following links: a link is
// deleted as a file, and only real sub-folders are entered, so the walk never leaves the tree.
void EmptyFolder(int folderFd, uint32_t flags, const FolderDeleteFilter* filter) {
  const int listFd = ::dup(folderFd);
  if (listFd < 0) return;
  DIR* list = ::fdopendir(listFd);
  if (list == nullptr) {
    ::close(listFd);
    return;
  }
  while (const dirent* entry = ::readdir(list)) {
    const char* name = entry->d_name;
    if (std::string_view(name) == "." || std::string_view(name) == "..") continue;
    struct stat st {};
    if (::fstatat(folderFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if ((flags & kFolderDeleteSubfolders) == 0) continue;
      UniqueFd sub(::openat(folderFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!sub) continue;
      EmptyFolder(sub.Get(), flags, filter);
      // Fails, as intended, when the sub-folder kept files.
      ::unlinkat(folderFd, name, AT_REMOVEDIR);
      continue;
    }
    // Deleting needs only the folder's write access, so a read-only file goes like any other.
    if (FilterAdmits(folderFd, name, flags, filter)) ::unlinkat(folderFd, name, 0);
  }
  ::closedir(list);
}

}  // namespace

int SecurityAttributesBuild(SecurityBundle* bundle, DaclLevel level) {
  if (bundle == nullptr) return 0;
  if (level == kDaclOwnerOnly) {
    *bundle = {0700, 0600, std::nullopt};
  } else {
    *bundle = {kSharedFolderMode, kSharedFileMode, SharedGroup()};
  }
  return 1;
}

int KernelObjectGrantAccess(int fd, DaclLevel level) {
  SecurityBundle bundle;
  SecurityAttributesBuild(&bundle, level);
  if (bundle.group) return PolicyApplyToFd(fd, bundle.fileMode) == 0 ? 0 : kLibDaclSet;
  if (::fchmod(fd, bundle.fileMode) != 0) {
    SetLastErrorFromErrno(errno);
    return kLibDaclSet;
  }
  return 0;
}

int FolderCreate(const PathArg& path, uint32_t flags, uint32_t* errOut) {
  std::string folder;
  if (!path.ToUtf8(folder)) return kLibNullArgument;
  if (flags & ~kFolderCreateLevels) {
    const size_t slash = folder.find_last_of('/');
    if (slash != std::string::npos) folder = slash == 0 ? "/" : folder.substr(0, slash);
  }
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();

  uint32_t winError = PolicyMakeFolder(folder);
  ErrOutStore(errOut, winError);
  if (winError == kErrorSuccess) return kLibSuccess;
  const bool levelsWanted = (flags & kFolderCreateLevels) != 0;
  const size_t slashes = static_cast<size_t>(std::count(folder.begin(), folder.end(), '/'));
  if (!levelsWanted || winError != kErrorPathNotFound || slashes < 2) return FolderCode(winError);

  winError = PolicyMakeLevelsAbove(folder);
  if (winError == kErrorSuccess) winError = PolicyMakeFolder(folder);
  ErrOutStore(errOut, winError);
  return winError == kErrorSuccess ? kLibSuccess : kLibFolderPathNotFound;
}

int FolderDeleteFiles(const PathArg& pattern, uint32_t flags, const FolderDeleteFilter* filter,
                      uint32_t* errOut) {
  std::string text;
  if (!pattern.ToUtf8(text)) return kLibNullArgument;
  const size_t slashes = static_cast<size_t>(std::count(text.begin(), text.end(), '/'));
  if (text.size() < 4 || text.front() != '/' || slashes < 2 || !text.ends_with("/*")) {
    return kLibNullArgument;
  }
  const std::string folder = text.substr(0, text.size() - 2);
  // The folder is reached without a link from a folder that others may change, and is no link
  // itself: emptying runs as root and must never reach outside the shared tree.
  UniqueFd at;
  const uint32_t winError = SharedFolderOpenNoLink(folder, at);
  if (winError != kErrorSuccess) {
    ErrOutStore(errOut, winError);
    return LastErrorIsRefusal() ? kLibNullArgument : kLibSuccess;
  }
  UniqueFd fd = SharedFolderForListing(at.Get());
  if (!fd) {
    ErrOutStore(errOut, SetLastErrorFromErrno(errno, folder));
    return kLibSuccess;
  }
  EmptyFolder(fd.Get(), flags, filter);
  return kLibSuccess;
}

}  // namespace kestrin
