#include "common/file_io.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "common/file_open.h"
#include "common/lib_error.h"
#include "platform/win_error.h"

namespace kestrin {

using namespace platform;

int FileReadExact(int fd, void* buffer, uint32_t length, uint32_t* bytesRead, uint32_t* errOut) {
  uint32_t done = 0;
  auto* p = static_cast<unsigned char*>(buffer);
  while (done < length) {
    const ssize_t n = ::read(fd, p + done, length - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const uint32_t winError = ErrOutStoreErrno(errOut, errno);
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
      const uint32_t winError = ErrOutStoreErrno(errOut, errno);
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
    ErrOutStoreErrno(errOut, EBADF);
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
    const uint32_t winError = ErrOutStoreErrno(errOut, errno);
    if (winError == kErrorInvalidHandle) return kLibInvalidHandle;
    if (winError == kErrorInvalidParameter) return kLibSeekInvalid;
    return kLibSeekFailed;
  }
  return kLibSuccess;
}

int FileGetSize(int fd, uint32_t* size, uint32_t* errOut) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const uint32_t winError = ErrOutStoreErrno(errOut, errno);
    return winError == kErrorInvalidHandle ? kLibInvalidHandle : kLibSizeFailed;
  }
  if (st.st_size >= off_t{kFileSizeTooLarge}) {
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
      const uint32_t winError = ErrOutStoreErrno(errOut, errno);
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
  if (target >= int64_t{kFileSizeTooLarge}) return kLibBadArgument;
  const int rc = FileSeek(fd, target, 0, errOut);
  if (rc != kLibSuccess) return rc;
  if (::ftruncate(fd, target) != 0) {
    const uint32_t winError = ErrOutStoreErrno(errOut, errno);
    if (winError == kErrorAccessDenied || winError == kErrorInvalidParameter) {
      return kLibInvalidParameter;
    }
    return winError == kErrorInvalidHandle ? kLibInvalidHandle : kLibSetEndFailed;
  }
  if (newSize != nullptr) *newSize = static_cast<uint32_t>(target);
  return kLibSuccess;
}

}  // namespace kestrin
