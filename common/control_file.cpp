#include "common/control_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "common/record_file.h"
#include "common/settings_files.h"
#include "platform/win_error.h"

namespace kestrin {

int ControlFileLoad(const PathArg& path, ControlRecord& record, uint32_t* errOut) {
  // One byte more than the record, so that a longer file shows itself by its size.
  constexpr uint32_t kCapacity = kControlRecordSize + 1;
  auto buffer = std::make_unique<unsigned char[]>(kCapacity);
  uint32_t word = 0;
  const int rc = RecordFileRead(path, kWholeFile, 1, buffer.get(), kCapacity, &word);
  if (errOut != nullptr) *errOut = word;
  if (rc == kLibOpenFileNotFound) return kControlFileMissing;
  const bool tooLong = rc == kLibBadArgument && word == platform::kErrorInsufficientBuffer;
  if (rc < 0 && !tooLong) return rc;
  if (rc == static_cast<int>(kControlRecordSize)) {
    std::memcpy(&record, buffer.get(), kControlRecordSize);
    ControlRecordClampCounts(record);
    if (errOut != nullptr) *errOut = 0;
    return kControlFileLoaded;
  }

  std::string from;
  if (!path.ToUtf8(from)) return kLibOpenPathLength;
  const std::string to = from + kDamagedFileSuffix;
  if (std::rename(from.c_str(), to.c_str()) != 0) {
    const uint32_t winError = platform::SetLastErrorFromErrno(errno, from);
    if (errOut != nullptr) *errOut = winError;
    return winError == platform::kErrorAccessDenied ? kLibOpenAccessDenied : kLibOpenFailed;
  }
  if (errOut != nullptr) *errOut = 0;
  return kControlFileDamaged;
}

int ControlFileWrite(const PathArg& path, const ControlRecord& record, uint32_t* errOut) {
  return SettingsFileWriteSecret(path, &record, kControlRecordSize, errOut);
}

}  // namespace kestrin
