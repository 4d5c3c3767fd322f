#include "platform/win_error.h"

#include <sys/stat.h>

#include <cerrno>
#include <string>

namespace kestrin::platform {
namespace {

thread_local uint32_t lastError = 0;
thread_local int lastErrno = 0;

bool ParentFolderExists(std::string_view path) {
  const size_t slash = path.find_last_of('/');
  std::string parent = slash == std::string_view::npos ? std::string(".")
                       : slash == 0                    ? std::string("/")
                                                       : std::string(path.substr(0, slash));
  struct stat st {};
  return ::stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

uint32_t WinErrorFromErrno(int err, std::string_view utf8Path, ExistsMeaning exists) {
  switch (err) {
    case 0:
      return kErrorSuccess;
    case ENOENT:
      if (utf8Path.empty()) return kErrorFileNotFound;
      return ParentFolderExists(utf8Path) ? kErrorFileNotFound : kErrorPathNotFound;
    case ENOTDIR:
      return kErrorPathNotFound;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return kErrorAccessDenied;
    case EEXIST:
      return exists == ExistsMeaning::kFileExists ? kErrorFileExists : kErrorAlreadyExists;
    case EMFILE:
    case ENFILE:
      return kErrorTooManyOpenFiles;
    case EWOULDBLOCK:
      return kErrorSharingViolation;
    case ENOSPC:
    case EDQUOT:
      return kErrorHandleDiskFull;
    case EINVAL:
      return kErrorInvalidParameter;
    case EBADF:
      return kErrorInvalidHandle;
    case ENAMETOOLONG:
      return kErrorInvalidName;
    case ENOTEMPTY:
      return kErrorDirNotEmpty;
    case ENOMEM:
      return kErrorNotEnoughMemory;
    case ETIMEDOUT:
      return kErrorTimeout;
    case EPIPE:
      return kErrorBrokenPipe;
    case EBUSY:
      return kErrorBusy;
    case EFBIG:
      return kErrorHandleDiskFull;
    default:
      return kErrorInvalidFunction;
  }
}

uint32_t GetLastError() { return lastError; }
int GetLastErrno() { return lastErrno; }

void SetLastError(uint32_t winError, int err) {
  lastError = winError;
  lastErrno = err;
}

uint32_t SetLastErrorFromErrno(int err, std::string_view utf8Path, ExistsMeaning exists) {
  SetLastError(WinErrorFromErrno(err, utf8Path, exists), err);
  return lastError;
}

}  // namespace kestrin::platform
