#include "common/settings_files.h"

#include "common/record_file.h"
#include "platform/codepage.h"
#include "platform/file.h"
#include "platform/win_error.h"

namespace kestrin {

std::u16string SettingsFilePath(const PathArg& folder, std::string_view name) {
  std::string utf8;
  if (!folder.ToUtf8(utf8)) return {};
  utf8 += '/';
  utf8 += name;
  return platform::Utf8ToUtf16(utf8);
}

int SettingsFileReadPrefix(const PathArg& path, void* buffer, uint32_t capacity, uint32_t* got,
                           uint32_t* errOut) {
  *got = 0;
  // A short read reports the bytes it got in the error word (and leaves it alone when it got
  // none), so read into a word of our own that starts at 0.
  uint32_t word = 0;
  const int rc = RecordFileRead(path, capacity, 1, buffer, capacity, &word);
  if (rc == kLibSuccess) {
    *got = capacity;
  } else if (rc == kLibShortRead) {
    *got = word;
  } else {
    if (errOut != nullptr) *errOut = word;
    return rc;
  }
  if (errOut != nullptr) *errOut = 0;
  return kLibSuccess;
}

int SettingsFileWriteWhole(const PathArg& path, const void* data, uint32_t size, uint32_t* errOut) {
  return RecordFileWrite(path, size, kRecordReplace, data, errOut);
}

int SettingsFileWriteSecret(const PathArg& path, const void* data, uint32_t size,
                            uint32_t* errOut) {
  return RecordFileReplace(path, data, size, true, errOut);
}

uint32_t SettingsFileDelete(const PathArg& path) {
  std::string utf8;
  if (!path.ToUtf8(utf8)) return platform::kErrorInvalidName;
  const uint32_t winError = platform::FileDelete(utf8);
  if (winError == platform::kErrorFileNotFound || winError == platform::kErrorPathNotFound) {
    platform::SetLastError(platform::kErrorSuccess);
    return platform::kErrorSuccess;
  }
  return winError;
}

int SettingsFileDeleteResult(const PathArg& path, uint32_t* errOut) {
  const uint32_t winError = SettingsFileDelete(path);
  ErrOutStore(errOut, winError);
  if (winError == platform::kErrorSuccess) return kLibSuccess;
  return winError == platform::kErrorSharingViolation ? kLibDeleteSharing : kLibDeleteFailed;
}

}  // namespace kestrin
