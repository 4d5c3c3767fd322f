#include "common/device_name_record.h"

#include <cstring>
#include <mutex>
#include <string>

#include "common/lib_error.h"
#include "common/record_file.h"
#include "platform/creation_policy.h"
#include "platform/file.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// One lock for every ".name.dev" of the process. The file's writers' lock already keeps two
// writers of an existing file apart; this one also covers the file that does not exist yet,
// which two threads could otherwise both create from zeros.
std::mutex nameFileLock;

// Reads up to one record from the start of an open file into a zeroed record.
int ReadOpenRecord(int fd, DeviceNameRecord& record, uint32_t* errOut) {
  std::memset(&record, 0, sizeof record);
  uint32_t got = 0;
  const int rc = FileReadExact(fd, &record, sizeof record, &got, errOut);
  if (rc == kLibShortRead) {
    if (errOut != nullptr) *errOut = 0;
    return kLibSuccess;
  }
  if (rc != kLibSuccess) std::memset(&record, 0, sizeof record);
  return rc;
}

}  // namespace

int DeviceNameRead(const PathArg& path, DeviceNameRecord& record, uint32_t* errOut) {
  std::memset(&record, 0, sizeof record);
  UniqueFd fd;
  const int rc = FileOpenRetry(path, fd, platform::kGenericRead,
                               platform::kFileShareRead | platform::kFileShareWrite,
                               platform::kOpenExisting, errOut, false, 3);
  if (rc != kLibSuccess) return rc;
  return ReadOpenRecord(fd.Get(), record, errOut);
}

int DeviceNameUpdate(const PathArg& path, DeviceNameMissing missing,
                     const std::function<bool(DeviceNameRecord&, bool existed)>& change,
                     uint32_t* errOut) {
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  std::lock_guard<std::mutex> guard(nameFileLock);

  // Open-if-exists takes the writers' lock on the current file and keeps it until the new file
  // has been renamed over it; a missing file gives no descriptor.
  UniqueFd fd;
  int rc = FileOpenRetry(path, fd, platform::kGenericRead | platform::kGenericWrite,
                         platform::kFileShareRead, platform::kOpenIfExists, errOut, true, 3);
  if (rc < 0) return rc;
  const bool existed = static_cast<bool>(fd);
  if (!existed && missing == kDeviceNameSkipMissing) {
    if (errOut != nullptr) *errOut = platform::kErrorFileNotFound;
    return kLibOpenFileNotFound;
  }

  DeviceNameRecord record{};
  if (existed) {
    rc = ReadOpenRecord(fd.Get(), record, errOut);
    if (rc != kLibSuccess) return rc;
  }
  if (!change(record, existed)) return 1;

  const uint32_t winError = platform::FileReplaceContents(
      utf8, &record, sizeof record, platform::kSharedFileMode, existed ? fd.Get() : -1);
  if (errOut != nullptr) *errOut = winError;
  if (winError == platform::kErrorSuccess) return kLibSuccess;
  return winError == platform::kErrorHandleDiskFull ? kLibDiskFull : kLibWriteFailed;
}

}  // namespace kestrin
