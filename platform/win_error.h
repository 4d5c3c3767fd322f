#pragma once
// Windows error numbers, as the system's callers and logs expect them, derived from errno in one
// place, plus the thread's last error that every layer shares (GetLastError/SetLastError).

#include <cstdint>
#include <string_view>

namespace kestrin::platform {

inline constexpr uint32_t kErrorSuccess = 0;
inline constexpr uint32_t kErrorInvalidFunction = 1;
inline constexpr uint32_t kErrorFileNotFound = 2;
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorTooManyOpenFiles = 4;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorInvalidHandle = 6;
inline constexpr uint32_t kErrorNotEnoughMemory = 8;
inline constexpr uint32_t kErrorInvalidData = 13;
inline constexpr uint32_t kErrorNotReady = 21;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorLockViolation = 33;
inline constexpr uint32_t kErrorHandleEof = 38;
inline constexpr uint32_t kErrorHandleDiskFull = 39;
inline constexpr uint32_t kErrorNotSupported = 50;
inline constexpr uint32_t kErrorFileExists = 80;
inline constexpr uint32_t kErrorInvalidParameter = 87;
inline constexpr uint32_t kErrorBrokenPipe = 109;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorInsufficientBuffer = 122;
inline constexpr uint32_t kErrorInvalidName = 123;
inline constexpr uint32_t kErrorNegativeSeek = 131;
inline constexpr uint32_t kErrorDirNotEmpty = 145;
inline constexpr uint32_t kErrorBusy = 170;
inline constexpr uint32_t kErrorAlreadyExists = 183;
inline constexpr uint32_t kErrorFilenameExcedRange = 206;
inline constexpr uint32_t kErrorNoData = 232;
inline constexpr uint32_t kErrorWaitTimeout = 258;
inline constexpr uint32_t kErrorNotOwner = 288;
inline constexpr uint32_t kErrorIoPending = 997;
inline constexpr uint32_t kErrorServiceAlreadyRunning = 1056;
inline constexpr uint32_t kErrorTimeout = 1460;

// Which Windows error an EEXIST stands for: a file that create-new found (80) or an object that
// already exists (183, folders and named objects).
enum class ExistsMeaning { kFileExists, kAlreadyExists };

// Maps errno to the Windows error number. For ENOENT the path (UTF-8) tells "file not found" (its
// parent folder exists) from "path not found" (it does not); without a path ENOENT is 2.
uint32_t WinErrorFromErrno(int err, std::string_view utf8Path = {},
                           ExistsMeaning exists = ExistsMeaning::kFileExists);

// The calling thread's last Windows error and the errno it came from (0 when it did not come from
// errno). Log texts show both.
uint32_t GetLastError();
int GetLastErrno();
void SetLastError(uint32_t winError, int err = 0);

// Maps errno, stores the result as the thread's last error and returns it.
uint32_t SetLastErrorFromErrno(int err, std::string_view utf8Path = {},
                               ExistsMeaning exists = ExistsMeaning::kFileExists);

}  // namespace kestrin::platform
