#pragma once
// The retrying open under every shared file: one open of the platform layer tried again while
// another writer holds the file, with the failure turned into the library's negative code.
//
// Writers (read/write access, sharing reads only) exclude each other and wait for each other
// here; readers (sharing reads and writes) never wait and are never waited for.

#include <cstdint>
#include <functional>
#include <string>

#include "common/lib_error.h"
#include "common/path_arg.h"
#include "platform/file.h"
#include "platform/unique_fd.h"

namespace kestrin {

using platform::UniqueFd;

// Number of tries for a retry parameter p: p < 2 gives 10, 2..45 gives 5 * p, above 45 gives
// 225; -1 gives one try without waiting.
int FileOpenTries(int retry);

// The pause between tries (200 ms). Tests replace it to count tries without waiting; null
// restores the real sleep.
inline constexpr uint32_t kRetryPauseMs = 200;
using RetrySleepFn = void (*)(uint32_t ms);
void SetFileRetrySleep(RetrySleepFn sleep);

// Opens `path` with the retrying rule. Returns 0, 1 when create-always or open-always found the
// file existing (errOut and the last error are then 0), or -41..-51. `secured` applies the shared
// creation policy to a file it creates.
int FileOpenRetry(const PathArg& path, UniqueFd& out, uint32_t access, uint32_t shareMode,
                  uint32_t disposition, uint32_t* errOut, bool secured, int retry);
inline int FileOpenRetryA(const char* path, UniqueFd& out, uint32_t access, uint32_t shareMode,
                          uint32_t disposition, uint32_t* errOut, bool secured, int retry) {
  return FileOpenRetry(PathArg(path), out, access, shareMode, disposition, errOut, secured, retry);
}
inline int FileOpenRetryW(const char16_t* path, UniqueFd& out, uint32_t access, uint32_t shareMode,
                          uint32_t disposition, uint32_t* errOut, bool secured, int retry) {
  return FileOpenRetry(PathArg(path), out, access, shareMode, disposition, errOut, secured, retry);
}

// The retrying open on a UTF-8 path, for the record functions. `existed` reports whether the file
// was there before.
int FileOpenRetryUtf8(const std::string& path, UniqueFd& out, uint32_t access, uint32_t shareMode,
                      uint32_t disposition, uint32_t* errOut, bool secured, int retry,
                      bool& existed);

// Runs `attempt` (one try, returning a Windows error) by the retrying rule: again after a pause
// while it meets a sharing or lock violation or too many open files. Returns 0, or the open code
// of the last Windows error for `disposition` (-49 when the tries ran out on sharing); the Windows
// error goes to *errOut.
int FileRetrying(const std::function<uint32_t()>& attempt, uint32_t disposition, int retry,
                 uint32_t* errOut);

// Opens for reading with the readers' share mode and the usual retry parameter.
int FileOpenForReading(const std::string& path, UniqueFd& out, uint32_t* errOut);

// The open code for a Windows error of an open with `disposition`.
int FileOpenCode(uint32_t winError, uint32_t disposition);

// Stores errno as a Windows error (the thread's last error and *errOut) and returns it.
uint32_t ErrOutStoreErrno(uint32_t* errOut, int err, const std::string& path = {});

}  // namespace kestrin
