#include "common/device_name_record.h"

#include <fcntl.h>

#include <cstring>
#include <mutex>

#include "common/lib_error.h"
#include "common/record_file.h"
#include "common/stored_data.h"
#include "platform/file.h"
#include "platform/shared_path.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// One lock for every ".name.dev" of the process: a writer's read, change and replace form one
// step, so two threads never both start from the same old record.
std::mutex nameFileLock;

// Reads the record from an open file, telling whether the file held the whole record.
int OpenedRecordRead(int fd, DeviceNameRecord& record, bool& whole, uint32_t* errOut) {
  uint32_t got = 0;
  const int rc = FileReadExact(fd, &record, sizeof record, &got, errOut);
  if (rc == kLibShortRead) {
    if (errOut != nullptr) *errOut = 0;
    return kLibSuccess;
  }
  if (rc != kLibSuccess) std::memset(&record, 0, sizeof record);
  whole = rc == kLibSuccess;
  return rc;
}

// DeviceNameRead, also telling whether the file held the whole record.
int RecordRead(const PathArg& path, DeviceNameRecord& record, bool& whole, uint32_t* errOut) {
  std::memset(&record, 0, sizeof record);
  whole = false;
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  UniqueFd fd;
  const int rc = FileOpenForReading(utf8, fd, errOut);
  if (rc != kLibSuccess) return rc;
  return OpenedRecordRead(fd.Get(), record, whole, errOut);
}

// A short file as the reader asked it to be taken.
int ShortTaken(int rc, bool whole, DeviceNameShort shortFile, DeviceNameRecord& record) {
  if (rc == kLibSuccess && !whole && shortFile == DeviceNameShort::kFail) {
    std::memset(&record, 0, sizeof record);
    return kLibShortRead;
  }
  return rc;
}

}  // namespace

int DeviceNameRead(const PathArg& path, DeviceNameRecord& record, uint32_t* errOut,
                   DeviceNameShort shortFile) {
  bool whole = false;
  const int rc = RecordRead(path, record, whole, errOut);
  return ShortTaken(rc, whole, shortFile, record);
}

int DeviceNameFolder::Open(const PathArg& folder, uint32_t* errOut) {
  fd_.Reset();
  path_.clear();
  if (!folder.ToUtf8(path_)) return kLibOpenPathLength;
  const uint32_t winError = platform::SharedFolderOpen(path_, fd_);
  ErrOutStore(errOut, winError);
  return winError == platform::kErrorSuccess ? kLibSuccess
                                             : FileOpenCode(winError, platform::kOpenExisting);
}

int DeviceNameFolder::Read(const unsigned char (&mac)[6], DeviceNameRecord& record,
                           uint32_t* errOut, DeviceNameShort shortFile) const {
  std::memset(&record, 0, sizeof record);
  if (!fd_) return kLibOpenPathNotFound;
  const std::string name = DeviceFileName(mac, kDeviceNameSuffix);
  UniqueFd fd;
  // Readers never wait for a writer: a writer replaces the file whole, so the name always
  // holds either record.
  const uint32_t winError =
      platform::FileOpenAt(fd_.Get(), name, O_RDONLY, 0, path_ + "/" + name, fd);
  ErrOutStore(errOut, winError);
  if (winError != platform::kErrorSuccess) return FileOpenCode(winError, platform::kOpenExisting);
  bool whole = false;
  const int rc = OpenedRecordRead(fd.Get(), record, whole, errOut);
  return ShortTaken(rc, whole, shortFile, record);
}

int DeviceNameUpdate(const PathArg& path, DeviceNameMissing missing,
                     const std::function<bool(DeviceNameRecord&, bool existed)>& change,
                     uint32_t* errOut) {
  std::lock_guard<std::mutex> guard(nameFileLock);
  DeviceNameRecord record{};
  bool whole = false;
  const int rc = RecordRead(path, record, whole, errOut);
  const bool existed = rc == kLibSuccess;
  if (!existed && (rc != kLibOpenFileNotFound || missing == kDeviceNameSkipMissing)) return rc;
  const DeviceNameRecord before = record;
  if (!change(record, existed)) return 1;
  // A whole record that the change left as it was is already on disk: every search rewrites the
  // names of thousands of devices, and a durable replace of each costs the disk a flush.
  if (whole && std::memcmp(&before, &record, sizeof record) == 0) return 1;
  return RecordFileReplace(path, &record, sizeof record, false, errOut);
}

DeviceService DeviceServiceOf(const DeviceNameRecord& r, int i) {
  switch (i) {
    case 0:
      return {r.probeFtp != 0, r.portFtp};
    case 1:
      return {r.probeTelnet != 0, r.portTelnet};
    case 2:
      return {r.probeSmtp != 0, r.portSmtp};
    case 3:
      return {r.probePop3 != 0, r.portPop3};
    case 4:
      return {r.probeHttp != 0, r.portHttp};
    default:
      return {r.probeUser[i - 5] != 0, r.portUser[i - 5]};
  }
}

}  // namespace kestrin
