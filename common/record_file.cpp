#include "common/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/win_error.h"

namespace kestrin {
namespace {

using namespace platform;

void RealSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
std::atomic<RetrySleepFn> retrySleep{&RealSleep};

// Stores errno as a Windows error (thread's last error and errOut) and returns it.
uint32_t StoreErrno(uint32_t* errOut, int err, const std::string& path = {}) {
  const uint32_t winError = SetLastErrorFromErrno(err, path);
  ErrOutStore(errOut, winError);
  return winError;
}

bool Creates(uint32_t disposition) {
  return disposition == kCreateNew || disposition == kCreateAlways || disposition == kOpenAlways ||
         disposition == kOpenIfExists;
}

int OpenCode(uint32_t winError, uint32_t disposition) {
  switch (winError) {
    case kErrorPathNotFound:
      return kLibOpenPathNotFound;
    case kErrorFileNotFound:
      return kLibOpenFileNotFound;
    case kErrorAccessDenied:
      return kLibOpenAccessDenied;
    case kErrorInvalidParameter:
      return kLibInvalidParameter;
    case kErrorFileExists:
      return kLibOpenFileExists;
    case kErrorInvalidName:
      return kLibOpenInvalidName;
    default:
      return Creates(disposition) ? kLibOpenCreateFailed : kLibOpenFailed;
  }
}

// The retrying open on a UTF-8 path. `existed` reports whether the file was there before.
int OpenUtf8(const std::string& path, UniqueFd& out, uint32_t access, uint32_t shareMode,
             uint32_t disposition, uint32_t* errOut, bool secured, int retry, bool& existed) {
  const int tries = FileOpenTries(retry);
  const mode_t mode = secured ? kSharedFileMode : kDefaultFileMode;
  bool metSharing = false;
  for (int attempt = 1;; ++attempt) {
    const uint32_t winError =
        FileOpenOnce(path, access, shareMode, disposition, mode, out, existed);
    ErrOutStore(errOut, winError);
    if (winError == kErrorSuccess) {
      if (existed && (disposition == kCreateAlways || disposition == kOpenAlways)) {
        ErrOutStore(errOut, kErrorSuccess);
        SetLastError(kErrorSuccess);
        return 1;
      }
      return kLibSuccess;
    }
    const bool retryable = winError == kErrorTooManyOpenFiles ||
                           winError == kErrorSharingViolation || winError == kErrorLockViolation;
    if (!retryable) return OpenCode(winError, disposition);
    if (winError != kErrorTooManyOpenFiles) metSharing = true;
    if (attempt >= tries) return metSharing ? kLibOpenSharing : kLibOpenFailed;
    retrySleep.load()(kRetryPauseMs);
  }
}

// Opens for reading with the readers' share mode and the usual retry parameter.
int OpenForReading(const std::string& path, UniqueFd& out, uint32_t* errOut) {
  bool existed = false;
  return OpenUtf8(path, out, kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting, errOut,
                  false, 3, existed);
}

}  // namespace

int FileOpenTries(int retry) {
  if (retry == -1) return 1;
  if (retry < 2) return 10;
  if (retry <= 45) return 5 * retry;
  return 225;
}

void SetFileRetrySleep(RetrySleepFn sleep) {
  retrySleep.store(sleep != nullptr ? sleep : &RealSleep);
}

int FileOpenRetry(const PathArg& path, UniqueFd& out, uint32_t access, uint32_t shareMode,
                  uint32_t disposition, uint32_t* errOut, bool secured, int retry) {
  out.Reset();
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  bool existed = false;
  return OpenUtf8(utf8, out, access, shareMode, disposition, errOut, secured, retry, existed);
}

int FileReadExact(int fd, void* buffer, uint32_t length, uint32_t* bytesRead, uint32_t* errOut) {
  uint32_t done = 0;
  auto* p = static_cast<unsigned char*>(buffer);
  while (done < length) {
    const ssize_t n = ::read(fd, p + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const uint32_t winError = StoreErrno(errOut, errno);
      if (bytesRead != nullptr) *bytesRead = done;
      if (winError == kErrorAccessDenied) return kLibInvalidParameter;
      if (winError == kErrorInvalidHandle) return kLibInvalidHandle;
      return kLibReadFailed;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (bytesRead != nullptr) *bytesRead = done;
  return done == length ? kLibSuccess : kLibShortRead;
}

int FileWriteExact(int fd, const void* buffer, uint32_t length, uint32_t* bytesWritten,
                   uint32_t* errOut) {
  uint32_t done = 0;
  const auto* p = static_cast<const unsigned char*>(buffer);
  while (done < length) {
    const ssize_t n = ::write(fd, p + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const uint32_t winError = StoreErrno(errOut, errno);
      if (bytesWritten != nullptr) *bytesWritten = done;
      if (done > 0) return winError == kErrorHandleDiskFull ? kLibDiskFull : kLibShortWrite;
      if (winError == kErrorAccessDenied) return kLibInvalidParameter;
      if (winError == kErrorInvalidHandle) return kLibInvalidHandle;
      if (winError == kErrorHandleDiskFull) return kLibDiskFull;
      return kLibWriteFailed;
    }
    if (n == 0) break;
    done += static_cast<uint32_t>(n);
  }
  if (bytesWritten != nullptr) *bytesWritten = done;
  return done == length ? kLibSuccess : kLibShortWrite;
}

int FileSeek(int fd, int64_t offset, uint32_t method, uint32_t* errOut) {
  static constexpr int kWhence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
  if (method > 2) {
    SetLastError(kErrorInvalidParameter);
    ErrOutStore(errOut, kErrorInvalidParameter);
    return kLibSeekInvalid;
  }
  if (fd < 0) {
    StoreErrno(errOut, EBADF);
    return kLibInvalidHandle;
  }
  if (method != 0) {
    const off_t base = ::lseek(fd, 0, kWhence[method]);
    if (base >= 0 && base + offset < 0) {
      SetLastError(kErrorNegativeSeek);
      ErrOutStore(errOut, kErrorNegativeSeek);
      return kLibSeekNegative;
    }
  } else if (offset < 0) {
    SetLastError(kErrorNegativeSeek);
    ErrOutStore(errOut, kErrorNegativeSeek);
    return kLibSeekNegative;
  }
  if (::lseek(fd, offset, kWhence[method]) < 0) {
    const uint32_t winError = StoreErrno(errOut, errno);
    if (winError == kErrorInvalidHandle) return kLibInvalidHandle;
    if (winError == kErrorInvalidParameter) return kLibSeekInvalid;
    return kLibSeekFailed;
  }
  return kLibSuccess;
}

int FileGetSize(int fd, uint32_t* size, uint32_t* errOut) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const uint32_t winError = StoreErrno(errOut, errno);
    return winError == kErrorInvalidHandle ? kLibInvalidHandle : kLibSizeFailed;
  }
  // 0xFFFFFFFF is the failure value of a size, so files stop one byte short of 4 GiB.
  if (st.st_size >= 0xFFFFFFFFLL) {
    SetLastError(kErrorInvalidData);
    ErrOutStore(errOut, kErrorInvalidData);
    return kLibSizeFailed;
  }
  if (size != nullptr) *size = static_cast<uint32_t>(st.st_size);
  return kLibSuccess;
}

int FileSetEnd(int fd, int64_t amount, int mode, uint32_t* newSize, uint32_t* errOut) {
  if (mode < 1 || mode > 3) return kLibBadArgument;
  int64_t target = amount;
  if (mode == 1) {
    if (amount < 0) return kLibSetEndNegative;
  } else if (mode == 2) {
    const off_t position = ::lseek(fd, 0, SEEK_CUR);
    if (position < 0) {
      const uint32_t winError = StoreErrno(errOut, errno);
      return winError == kErrorInvalidHandle ? kLibInvalidHandle : kLibPositionFailed;
    }
    target = position + amount;
  } else {
    uint32_t size = 0;
    const int rc = FileGetSize(fd, &size, errOut);
    if (rc != kLibSuccess) return rc;
    target = static_cast<int64_t>(size) + amount;
  }
  if (target < 0) return kLibSetEndNegativeRelative;
  if (target >= 0xFFFFFFFFLL) return kLibBadArgument;
  const int rc = FileSeek(fd, target, 0, errOut);
  if (rc != kLibSuccess) return rc;
  if (::ftruncate(fd, target) != 0) {
    const uint32_t winError = StoreErrno(errOut, errno);
    if (winError == kErrorAccessDenied || winError == kErrorInvalidParameter) {
      return kLibInvalidParameter;
    }
    return winError == kErrorInvalidHandle ? kLibInvalidHandle : kLibSetEndFailed;
  }
  if (newSize != nullptr) *newSize = static_cast<uint32_t>(target);
  return kLibSuccess;
}

int RecordFileRead(const PathArg& path, uint32_t recordSize, int32_t index, void* buffer,
                   uint32_t bufferSize, uint32_t* errOut) {
  if (recordSize < 1 || index < 1 || buffer == nullptr) return kLibBadArgument;
  const bool whole = recordSize == kWholeFile;
  if (!whole && (recordSize > kWholeFile || recordSize > bufferSize)) return kLibBadArgument;
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  UniqueFd fd;
  int rc = OpenForReading(utf8, fd, errOut);
  if (rc != kLibSuccess) return rc;

  uint32_t size = 0;
  rc = FileGetSize(fd.Get(), &size, errOut);
  if (rc != kLibSuccess) return rc;
  const uint64_t start = whole ? 0 : static_cast<uint64_t>(index - 1) * recordSize;
  if (start > size) return kLibReadBeyondEnd;
  uint32_t length = recordSize;
  if (whole) {
    if (size > bufferSize) {
      SetLastError(kErrorInsufficientBuffer);
      ErrOutStore(errOut, kErrorInsufficientBuffer);
      return kLibBadArgument;
    }
    length = size;
  }
  rc = FileSeek(fd.Get(), static_cast<int64_t>(start), 0, errOut);
  if (rc != kLibSuccess) return rc;
  uint32_t got = 0;
  rc = FileReadExact(fd.Get(), buffer, length, &got, errOut);
  if (rc == kLibShortRead && got > 0) ErrOutStore(errOut, got);
  if (rc != kLibSuccess) return rc;
  return whole ? static_cast<int>(got) : kLibSuccess;
}

int RecordFileWrite(const PathArg& path, uint32_t recordSize, int32_t mode, const void* buffer,
                    uint32_t* errOut) {
  const uint32_t length = recordSize & ~kByteUnits;
  const uint32_t unit = (recordSize & kByteUnits) != 0 ? 1 : length;
  if (length == 0) {
    const bool createOrEmpty = (mode == kRecordCreateNew || mode == kRecordReplace) && !buffer;
    if (!createOrEmpty && mode != kRecordCut) return kLibBadArgument;
  } else if (buffer == nullptr || mode == 0 ||
             (mode < 0 && mode != kRecordCreateNew && mode != kRecordReplace &&
              mode != kRecordAppend && mode != kRecordAppendExisting &&
              mode != kRecordAppendBytes)) {
    return kLibBadArgument;
  }
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;

  uint32_t disposition = kOpenExisting;
  switch (mode) {
    case kRecordCreateNew:
      disposition = kCreateNew;
      break;
    case kRecordReplace:
      disposition = kOpenIfExists;
      break;
    case kRecordAppend:
    case kRecordAppendBytes:
      disposition = kOpenAlways;
      break;
    default:
      break;
  }
  UniqueFd fd;
  bool existed = false;
  int rc = OpenUtf8(utf8, fd, kGenericRead | kGenericWrite, kFileShareRead, disposition, errOut,
                    true, 3, existed);
  if (rc < 0) return rc;

  if (mode == kRecordReplace) {
    // The writers' lock on the current file (when there is one) is held until the new file has
    // been renamed over it, so two writers never interleave.
    const uint32_t winError = FileReplaceContents(utf8, buffer, length, kSharedFileMode, fd.Get());
    ErrOutStore(errOut, winError);
    if (winError != kErrorSuccess) {
      return winError == kErrorHandleDiskFull ? kLibDiskFull : OpenCode(winError, kCreateAlways);
    }
    return length == 0 && existed ? 1 : kLibSuccess;
  }
  if (length == 0) {
    if (mode == kRecordCut) {
      uint32_t newSize = 0;
      return FileSetEnd(fd.Get(), 0, 1, &newSize, errOut);
    }
    return kLibSuccess;
  }

  uint32_t size = 0;
  rc = FileGetSize(fd.Get(), &size, errOut);
  if (rc != kLibSuccess) return rc;
  uint64_t position = 0;
  if (mode >= 1) {
    position = static_cast<uint64_t>(mode - 1) * unit;
    if (position > size) return kLibWriteBeyondEnd;
  } else if (mode == kRecordAppend || mode == kRecordAppendExisting) {
    position = size - size % unit;  // a trailing partial record is overwritten
  } else if (mode == kRecordAppendBytes) {
    position = size;
  }
  if (position + length >= 0xFFFFFFFFULL) return kLibBadArgument;
  rc = FileSeek(fd.Get(), static_cast<int64_t>(position), 0, errOut);
  if (rc != kLibSuccess) return rc;
  uint32_t written = 0;
  rc = FileWriteExact(fd.Get(), buffer, length, &written, errOut);
  if (rc != kLibSuccess) return rc;
  if (mode == kRecordAppend) return static_cast<int>((position + length) / unit);
  return kLibSuccess;
}

int RecordFileReadRun(const PathArg& path, uint32_t recordSize, int32_t first, uint32_t* count,
                      void* buffer, uint32_t bufferSize, uint32_t* errOut) {
  if (count == nullptr || recordSize < 1 || recordSize >= kWholeFile) return kLibBadArgument;
  if (first == kRunCountOnly || first == kRunReadAll) {
    uint32_t size = 0;
    if (FileQueryInfo(path, &size, nullptr, errOut) != kLibSuccess) return kLibBadArgument;
    const uint32_t records = size / recordSize;
    if (records < 1) return kLibBadArgument;
    *count = records;
    if (first == kRunCountOnly) return kLibSuccess;
    first = 1;
  }
  if (first < 1 || *count < 1 || buffer == nullptr) return kLibBadArgument;
  const uint32_t capacity = bufferSize / recordSize;
  if (capacity < 1) return kLibBadArgument;
  const uint32_t wanted = std::min(*count, capacity);

  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  UniqueFd fd;
  int rc = OpenForReading(utf8, fd, errOut);
  if (rc != kLibSuccess) return rc;
  uint32_t size = 0;
  rc = FileGetSize(fd.Get(), &size, errOut);
  if (rc != kLibSuccess) return rc;
  const uint64_t start = static_cast<uint64_t>(first - 1) * recordSize;
  if (start > size) return kLibReadBeyondEnd;
  rc = FileSeek(fd.Get(), static_cast<int64_t>(start), 0, errOut);
  if (rc != kLibSuccess) return rc;
  uint32_t got = 0;
  rc = FileReadExact(fd.Get(), buffer, wanted * recordSize, &got, errOut);
  *count = got / recordSize;
  return rc;
}

int FileQueryInfo(const PathArg& path, uint32_t* size, uint32_t* attributes, uint32_t* errOut) {
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  const size_t slash = utf8.find_last_of('/');
  const std::string name = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
  std::string target = utf8;
  if (name.find_first_of("*?") != std::string::npos) {
    // A wildcard names the first matching entry in name order, as a directory search would.
    const std::string folder = ParentFolder(utf8);
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
      const uint32_t winError = StoreErrno(errOut, errno, folder + "/x");
      return winError == kErrorAccessDenied ? kLibOpenAccessDenied : kLibOpenPathNotFound;
    }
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
    target = (slash == std::string::npos ? std::string() : utf8.substr(0, slash + 1)) + matches[0];
  }
  struct stat st {};
  if (::stat(target.c_str(), &st) != 0) {
    switch (StoreErrno(errOut, errno, target)) {
      case kErrorFileNotFound:
        return kLibOpenFileNotFound;
      case kErrorPathNotFound:
        return kLibOpenPathNotFound;
      case kErrorAccessDenied:
        return kLibOpenAccessDenied;
      case kErrorSharingViolation:
      case kErrorLockViolation:
        return kLibOpenSharing;
      default:
        return kLibOpenFailed;
    }
  }
  if (size != nullptr) *size = static_cast<uint32_t>(st.st_size);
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
  int rc = OpenForReading(utf8, fd, errOut);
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
  if (::unlink(utf8.c_str()) != 0) {
    const uint32_t err = StoreErrno(errOut, errno, utf8);
    return err == kErrorSharingViolation ? kLibDeleteSharing : kLibDeleteFailed;
  }
  return 1;
}

}  // namespace kestrin
