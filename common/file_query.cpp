#include "common/file_query.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

#include "common/file_io.h"
#include "common/file_open.h"
#include "platform/file.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"

namespace kestrin {

using namespace platform;

int FileQueryInfo(const PathArg& path, uint32_t* size, uint32_t* attributes, uint32_t* errOut) {
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  const size_t slash = utf8.find_last_of('/');
  const std::string name = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
  // The folder is reached by the shared-folder walk and the name looked at without following a
  // link, so a link in its place tells nothing about what it points at.
  std::string folder;
  std::string leaf;
  if (!PathSplit(utf8, folder, leaf)) {
    SetLastError(kErrorInvalidName);
    ErrOutStore(errOut, kErrorInvalidName);
    return kLibOpenFailed;
  }
  UniqueFd at;
  if (const uint32_t winError = SharedFolderOpen(folder, at); winError != kErrorSuccess) {
    ErrOutStore(errOut, winError);
    return winError == kErrorAccessDenied ? kLibOpenAccessDenied : kLibOpenPathNotFound;
  }
  if (name.find_first_of("*?") != std::string::npos) {
    // A wildcard names the first matching entry in name order, as a directory search would.
    UniqueFd listing = SharedFolderForListing(at.Get());
    DIR* dir = listing ? ::fdopendir(listing.Get()) : nullptr;
    if (dir == nullptr) {
      const uint32_t winError = ErrOutStoreErrno(errOut, errno, folder + "/x");
      return winError == kErrorAccessDenied ? kLibOpenAccessDenied : kLibOpenPathNotFound;
    }
    listing.Release();
    std::vector<std::string> matches;
    while (const dirent* entry = ::readdir(dir)) {
      if (std::string_view(entry->d_name) == "." || std::string_view(entry->d_name) == "..") {
        continue;
      }
      if (::fnmatch(name.c_str(), entry->d_name, FNM_PERIOD) == 0)
        matches.emplace_back(entry->d_name);
    }
    ::closedir(dir);
    if (matches.empty()) {
      SetLastError(kErrorFileNotFound);
      ErrOutStore(errOut, kErrorFileNotFound);
      return kLibOpenFileNotFound;
    }
    std::sort(matches.begin(), matches.end());
    leaf = matches[0];
  }
  struct stat st {};
  if (::fstatat(at.Get(), leaf.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) {
      SetLastError(kErrorFileNotFound, ENOENT);
      ErrOutStore(errOut, kErrorFileNotFound);
      return kLibOpenFileNotFound;
    }
    switch (ErrOutStoreErrno(errOut, errno, utf8)) {
      case kErrorPathNotFound:
        return kLibOpenPathNotFound;
      case kErrorAccessDenied:
        return kLibOpenAccessDenied;
      default:
        return kLibOpenFailed;
    }
  }
  if (S_ISLNK(st.st_mode)) {
    ErrOutStore(errOut, SharedNameRefused(folder + "/" + leaf, FileKindText(st.st_mode)));
    return kLibOpenAccessDenied;
  }
  if (size != nullptr) {
    *size = st.st_size >= off_t{kFileSizeTooLarge} ? kFileSizeTooLarge
                                                   : static_cast<uint32_t>(st.st_size);
  }
  if (attributes != nullptr) {
    uint32_t word = S_ISDIR(st.st_mode) ? kFileAttributeDirectory : kFileAttributeArchive;
    if ((st.st_mode & 0222) == 0) word |= kFileAttributeReadOnly;
    *attributes = word;
  }
  ErrOutStore(errOut, kErrorSuccess);
  return kLibSuccess;
}

int FileCheck(const PathArg& folder, const PathArg& name, int mode, uint32_t* errOut) {
  if (mode != 0 && mode != 1) return kLibBadArgument;
  std::string utf8;
  if (!folder.JoinToUtf8(name, utf8)) return kLibOpenPathLength;
  UniqueFd fd;
  int rc = FileOpenForReading(utf8, fd, errOut);
  if (rc != kLibSuccess || mode == 0) return rc;
  uint32_t size = 0;
  rc = FileGetSize(fd.Get(), &size, errOut);
  if (rc != kLibSuccess || size != 0) return rc;
  fd.Reset();

  // Delete the empty file only while holding the writers' lock, so that a file a writer is
  // filling right now is never taken away from it.
  UniqueFd locked;
  bool existed = false;
  const uint32_t winError = FileOpenOnce(utf8, kGenericRead | kGenericWrite, kFileShareRead,
                                         kOpenExisting, kDefaultFileMode, locked, existed);
  ErrOutStore(errOut, winError);
  if (winError == kErrorSharingViolation) return kLibDeleteSharing;
  if (winError == kErrorFileNotFound) return 1;  // somebody else deleted it meanwhile
  if (winError != kErrorSuccess) return kLibDeleteFailed;
  rc = FileGetSize(locked.Get(), &size, errOut);
  if (rc != kLibSuccess) return rc;
  if (size != 0) return kLibSuccess;  // a writer filled it between the two opens
  const uint32_t deleted = FileDeleteHeld(utf8, locked.Get());
  ErrOutStore(errOut, deleted);
  if (deleted == kErrorFileNotFound) return 1;
  if (deleted != kErrorSuccess) {
    return deleted == kErrorSharingViolation ? kLibDeleteSharing : kLibDeleteFailed;
  }
  return 1;
}

bool FileWrittenBeforeMonth(const PathArg& path, int year, int month) {
  std::string utf8;
  int64_t written = 0;
  if (!path.ToUtf8(utf8) || platform::FileModifiedTime(utf8, written) != 0) return false;
  const time_t t = static_cast<time_t>(written);
  tm local{};
  if (::localtime_r(&t, &local) == nullptr) return false;
  return (local.tm_year + 1900LL) * 12 + local.tm_mon < year * 12LL + month - 1;
}

}  // namespace kestrin
