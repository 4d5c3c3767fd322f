#include "common/file_open.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "platform/win_error.h"

namespace kestrin {
namespace {

using namespace platform;

void RealSleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
std::atomic<RetrySleepFn> retrySleep{&RealSleep};

bool Creates(uint32_t disposition) {
  return disposition == kCreateNew || disposition == kCreateAlways || disposition == kOpenAlways;
}

}  // namespace

uint32_t ErrOutStoreErrno(uint32_t* errOut, int err, const std::string& path) {
  const uint32_t winError = SetLastErrorFromErrno(err, path);
  ErrOutStore(errOut, winError);
  return winError;
}

int FileOpenCode(uint32_t winError, uint32_t disposition) {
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

int FileOpenTries(int retry) {
  if (retry == -1) return 1;
  if (retry < 2) return 10;
  if (retry <= 45) return 5 * retry;
  return 225;
}

void SetFileRetrySleep(RetrySleepFn sleep) {
  retrySleep.store(sleep != nullptr ? sleep : &RealSleep);
}

int FileRetrying(const std::function<uint32_t()>& attempt, uint32_t disposition, int retry,
                 uint32_t* errOut) {
  const int tries = FileOpenTries(retry);
  bool metSharing = false;
  for (int done = 1;; ++done) {
    const uint32_t winError = attempt();
    ErrOutStore(errOut, winError);
    if (winError == kErrorSuccess) return kLibSuccess;
    const bool retryable = winError == kErrorTooManyOpenFiles ||
                           winError == kErrorSharingViolation || winError == kErrorLockViolation;
    if (!retryable) return FileOpenCode(winError, disposition);
    if (winError != kErrorTooManyOpenFiles) metSharing = true;
    if (done >= tries) return metSharing ? kLibOpenSharing : kLibOpenFailed;
    retrySleep.load()(kRetryPauseMs);
  }
}

int FileOpenRetryUtf8(const std::string& path, UniqueFd& out, uint32_t access, uint32_t shareMode,
                      uint32_t disposition, uint32_t* errOut, bool secured, int retry,
                      bool& existed) {
  const mode_t mode = secured ? kSharedFileMode : kDefaultFileMode;
  const int rc = FileRetrying(
      [&] { return FileOpenOnce(path, access, shareMode, disposition, mode, out, existed); },
      disposition, retry, errOut);
  if (rc == kLibSuccess && existed &&
      (disposition == kCreateAlways || disposition == kOpenAlways)) {
    ErrOutStore(errOut, kErrorSuccess);
    SetLastError(kErrorSuccess);
    return 1;
  }
  return rc;
}

int FileOpenForReading(const std::string& path, UniqueFd& out, uint32_t* errOut) {
  bool existed = false;
  return FileOpenRetryUtf8(path, out, kGenericRead, kFileShareRead | kFileShareWrite, kOpenExisting,
                           errOut, false, 3, existed);
}

int FileOpenRetry(const PathArg& path, UniqueFd& out, uint32_t access, uint32_t shareMode,
                  uint32_t disposition, uint32_t* errOut, bool secured, int retry) {
  out.Reset();
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  bool existed = false;
  return FileOpenRetryUtf8(utf8, out, access, shareMode, disposition, errOut, secured, retry,
                           existed);
}

}  // namespace kestrin
