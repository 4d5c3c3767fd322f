#include "common/control_file.h"

#include <atomic>
#include <memory>
#include <string>

#include "common/record_file.h"
#include "common/settings_files.h"
#include "platform/file.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using namespace platform;

std::atomic<void (*)()> damagedHook{nullptr};

int Loaded(ControlRecord& record, const ControlRecord& read, uint32_t* errOut) {
  record = read;
  ControlRecordClampCounts(record);
  ErrOutStore(errOut, 0);
  return kControlFileLoaded;
}

// Reads the record from an open descriptor whose size is the record's.
int RecordRead(int fd, ControlRecord& read, uint32_t* errOut) {
  uint32_t got = 0;
  const int rc = FileSeek(fd, 0, 0, errOut);
  if (rc != kLibSuccess) return rc;
  return FileReadExact(fd, &read, kControlRecordSize, &got, errOut);
}

// A file that only a reader may open: it is used when it is whole, but without the writers' lock
// nothing is decided about a damaged one.
int LoadWithoutLock(const std::string& path, ControlRecord& record, uint32_t* errOut) {
  UniqueFd fd;
  int rc = FileOpenForReading(path, fd, errOut);
  if (rc != kLibSuccess) return rc;
  uint32_t size = 0;
  rc = FileGetSize(fd.Get(), &size, errOut);
  if (rc != kLibSuccess) return rc;
  if (size != kControlRecordSize) {
    SetLastError(kErrorAccessDenied);
    ErrOutStore(errOut, kErrorAccessDenied);
    return kLibOpenAccessDenied;
  }
  auto read = std::make_unique<ControlRecord>();
  rc = RecordRead(fd.Get(), *read, errOut);
  if (rc != kLibSuccess) return rc;
  return Loaded(record, *read, errOut);
}

}  // namespace

void SetControlFileDamagedHookForTest(void (*hook)()) { damagedHook.store(hook); }

int ControlFileLoad(const PathArg& path, ControlRecord& record, uint32_t* errOut) {
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  // The writers' lock is held from the size check to the move aside, so a record that the other
  // program writes meanwhile waits and is never taken for the damaged one.
  UniqueFd fd;
  bool existed = false;
  int rc = FileOpenRetryUtf8(utf8, fd, kGenericRead | kGenericWrite, kFileShareRead, kOpenExisting,
                             errOut, false, 3, existed);
  if (rc == kLibOpenFileNotFound) return kControlFileMissing;
  if (rc == kLibOpenAccessDenied && !LastErrorIsRefusal()) {
    return LoadWithoutLock(utf8, record, errOut);  // no right to write it, only to read
  }
  if (rc < 0) return rc;

  uint32_t size = 0;
  rc = FileGetSize(fd.Get(), &size, errOut);
  if (rc != kLibSuccess) return rc;
  if (size == kControlRecordSize) {
    auto read = std::make_unique<ControlRecord>();
    rc = RecordRead(fd.Get(), *read, errOut);
    if (rc != kLibSuccess) return rc;
    return Loaded(record, *read, errOut);
  }

  if (auto hook = damagedHook.load()) hook();
  const size_t slash = utf8.find_last_of('/');
  const std::string name = slash == std::string::npos ? utf8 : utf8.substr(slash + 1);
  const uint32_t winError = FileRenameHeld(utf8, fd.Get(), name + kDamagedFileSuffix);
  ErrOutStore(errOut, winError);
  if (winError != kErrorSuccess) {
    return winError == kErrorAccessDenied ? kLibOpenAccessDenied : kLibOpenFailed;
  }
  return kControlFileDamaged;
}

int ControlFileWrite(const PathArg& path, const ControlRecord& record, uint32_t* errOut) {
  return SettingsFileWriteSecret(path, &record, kControlRecordSize, errOut);
}

int ControlFileTimerWrite(const PathArg& path, uint32_t nextTimerSearch, uint32_t* errOut) {
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  UniqueFd fd;
  bool existed = false;
  int rc = FileOpenRetryUtf8(utf8, fd, kGenericRead | kGenericWrite, kFileShareRead, kOpenExisting,
                             errOut, false, 3, existed);
  if (rc < 0) return rc;
  uint32_t size = 0;
  rc = FileGetSize(fd.Get(), &size, errOut);
  if (rc != kLibSuccess) return rc;
  if (size != kControlRecordSize) return kLibShortRead;
  rc = FileSeek(fd.Get(), offsetof(ControlRecord, nextTimerSearch), 0, errOut);
  if (rc != kLibSuccess) return rc;
  uint32_t written = 0;
  return FileWriteExact(fd.Get(), &nextTimerSearch, sizeof nextTimerSearch, &written, errOut);
}

}  // namespace kestrin
