#include "common/record_file.h"

#include <algorithm>
#include <string>

#include "platform/file_replace.h"
#include "platform/win_error.h"

namespace kestrin {

using namespace platform;

int RecordFileRead(const PathArg& path, uint32_t recordSize, int32_t index, void* buffer,
                   uint32_t bufferSize, uint32_t* errOut) {
  if (recordSize < 1 || index < 1 || buffer == nullptr) return kLibBadArgument;
  const bool whole = recordSize == kWholeFile;
  if (!whole && (recordSize > kWholeFile || recordSize > bufferSize)) return kLibBadArgument;
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  UniqueFd fd;
  int rc = FileOpenForReading(utf8, fd, errOut);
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
  if (mode == kRecordReplace) return RecordFileReplace(path, buffer, length, false, errOut);
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;

  uint32_t disposition = kOpenExisting;
  switch (mode) {
    case kRecordCreateNew:
      disposition = kCreateNew;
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
  int rc = FileOpenRetryUtf8(utf8, fd, kGenericRead | kGenericWrite, kFileShareRead, disposition,
                             errOut, true, 3, existed);
  if (rc < 0) return rc;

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

namespace {

// The code of a replace that failed at `failedAt` with `rc` from the retrying open's rules.
int ReplaceFailure(int rc, uint32_t winError, ReplaceStage failedAt, int err = 0) {
  if (failedAt == ReplaceStage::kLock) return rc;
  // The errno stays with the error, so that a log says why (a full disk: ENOSPC, not just 39).
  SetLastError(winError, err);
  if (winError == kErrorHandleDiskFull) return kLibDiskFull;
  return failedAt == ReplaceStage::kWrite ? kLibWriteFailed : rc;
}

ReplaceOptions SharedFileOptions(bool secret) {
  ReplaceOptions options;
  options.createMode = kSharedFileMode;
  options.secret = secret;
  return options;
}

}  // namespace

int RecordFileReplace(const PathArg& path, const void* data, uint32_t size, bool secret,
                      uint32_t* errOut) {
  if (data == nullptr && size != 0) return kLibBadArgument;
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  const ReplaceOptions options = SharedFileOptions(secret);
  bool existed = false;
  ReplaceStage failedAt = ReplaceStage::kLock;
  uint32_t winError = kErrorSuccess;
  int err = 0;
  // A writer that holds the file is waited for; a failure past the lock is final.
  const int rc = FileRetrying(
      [&] {
        winError = FileReplaceOnce(utf8, data, size, options, existed, failedAt);
        err = GetLastErrno();
        return winError;
      },
      kCreateAlways, 3, errOut);
  if (rc == kLibSuccess) return size == 0 && existed ? 1 : kLibSuccess;
  return ReplaceFailure(rc, winError, failedAt, err);
}

int RecordFileWriteAhead(const PathArg& path, const void* data, uint32_t size, ReplaceAhead& ahead,
                         uint32_t* errOut) {
  if (data == nullptr && size != 0) return kLibBadArgument;
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  ReplaceStage failedAt = ReplaceStage::kLock;
  const uint32_t winError = ahead.Write(utf8, data, size, SharedFileOptions(false), failedAt);
  const int err = GetLastErrno();
  ErrOutStore(errOut, winError);
  if (winError == kErrorSuccess) return kLibSuccess;
  return ReplaceFailure(FileOpenCode(winError, kCreateAlways), winError, failedAt, err);
}

int RecordFileCommitAhead(ReplaceAhead& ahead, const std::function<bool()>& unchanged,
                          bool* committed, uint32_t* errOut) {
  bool renamed = false;
  ReplaceStage failedAt = ReplaceStage::kLock;
  uint32_t winError = kErrorSuccess;
  int err = 0;
  // A writer that holds the file is waited for; a failure past the lock is final.
  const int rc = FileRetrying(
      [&] {
        winError = ahead.CommitOnce(unchanged, renamed, failedAt);
        err = GetLastErrno();
        return winError;
      },
      kOpenExisting, 3, errOut);
  if (committed != nullptr) *committed = renamed;
  if (rc == kLibSuccess) return kLibSuccess;
  return ReplaceFailure(rc, winError, failedAt, err);
}

int RecordFileUpdate(const PathArg& path, uint32_t maxBytes,
                     const std::function<RecordUpdate(std::string& contents)>& change,
                     uint32_t* errOut) {
  std::string utf8;
  if (!path.ToUtf8(utf8)) return kLibOpenPathLength;
  const ReplaceOptions options = SharedFileOptions(false);
  ReplaceStage failedAt = ReplaceStage::kLock;
  uint32_t winError = kErrorSuccess;
  int err = 0;
  const FileUpdateChange fileChange = [&change](std::string& contents) {
    switch (change(contents)) {
      case RecordUpdate::kReplace:
        return FileUpdate::kReplace;
      case RecordUpdate::kDelete:
        return FileUpdate::kDelete;
      default:
        return FileUpdate::kKeep;
    }
  };
  // A writer that holds the file is waited for; a failure past the lock is final.
  const int rc = FileRetrying(
      [&] {
        winError = FileUpdateOnce(utf8, maxBytes, fileChange, options, failedAt);
        err = GetLastErrno();
        return winError;
      },
      kOpenExisting, 3, errOut);
  if (rc == kLibSuccess) return kLibSuccess;
  if (winError == kErrorInsufficientBuffer) return kLibBadArgument;
  return ReplaceFailure(rc, winError, failedAt, err);
}

size_t RecordFileLeftoversRemove(const PathArg& folder) {
  std::string utf8;
  if (!folder.ToUtf8(utf8)) return 0;
  return ReplaceLeftoversRemove(utf8);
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
  int rc = FileOpenForReading(utf8, fd, errOut);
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

}  // namespace kestrin
