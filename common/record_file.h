#pragma once
// The file layer under every shared file: a retrying open, five thin wrappers that turn errors
// into the library's negative codes, and whole-record reads and writes.
//
// Conventions: functions return 0, a positive value where stated, or a negative LibErrorCode;
// whenever a system call fails its Windows error number goes to *errOut (errOut may be null).
// Sizes and positions are unsigned 32-bit, so files stay below 4 GiB - 1.
//
// Writers (read/write access, sharing reads only) exclude each other and wait for each other
// through the retrying open; readers (sharing reads and writes) never wait and are never waited
// for. A create-or-replace write (mode -2) replaces the file atomically.

#include <cstdint>

#include "common/lib_error.h"
#include "common/path_arg.h"
#include "platform/file.h"
#include "platform/unique_fd.h"

namespace kestrin {

using platform::UniqueFd;

// The record index of a write: n >= 1 writes record n, or one of these modes.
enum RecordFileMode : int32_t {
  kRecordCreateNew = -1,       // create new, write at 0 (-44 when the file exists)
  kRecordReplace = -2,         // create or replace the whole file
  kRecordAppend = -3,          // open always, write after the last whole record; returns the count
  kRecordAppendExisting = -4,  // as -3 on an existing file; returns 0
  kRecordAppendBytes = -5,     // open always, write at the exact end of the file
  kRecordCut = -9,             // open existing, cut to 0 bytes (record size 0, no buffer)
};

// Record size meaning "the whole file" for RecordFileRead.
inline constexpr uint32_t kWholeFile = 0x7FFFFFFF;
// Record size flag: write size & ~kByteUnits bytes, positioning in units of one byte.
inline constexpr uint32_t kByteUnits = 0x80000000u;

// RecordFileReadRun's first index: count the whole records only (-1), or count them and read
// them all from record 1 (-2).
inline constexpr int32_t kRunCountOnly = -1;
inline constexpr int32_t kRunReadAll = -2;

// Windows attribute bits that FileQueryInfo reports.
inline constexpr uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeArchive = 0x20;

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

int FileReadExact(int fd, void* buffer, uint32_t length, uint32_t* bytesRead, uint32_t* errOut);
int FileWriteExact(int fd, const void* buffer, uint32_t length, uint32_t* bytesWritten,
                   uint32_t* errOut);
// method: 0 from the start, 1 from the current position, 2 from the end.
int FileSeek(int fd, int64_t offset, uint32_t method, uint32_t* errOut);
int FileGetSize(int fd, uint32_t* size, uint32_t* errOut);
// mode 1: the new size is amount; 2: the current position plus amount; 3: the size plus amount.
int FileSetEnd(int fd, int64_t amount, int mode, uint32_t* newSize, uint32_t* errOut);

// Reads record `index` (from 1) of `recordSize` bytes into buffer, which holds bufferSize bytes.
// With recordSize kWholeFile the whole file is read and the result is its size; a file larger
// than the buffer is refused with -8 (errOut 122) and nothing is read.
int RecordFileRead(const PathArg& path, uint32_t recordSize, int32_t index, void* buffer,
                   uint32_t bufferSize, uint32_t* errOut);

// Writes one record (or recordSize & ~kByteUnits bytes) at the place `mode` names.
int RecordFileWrite(const PathArg& path, uint32_t recordSize, int32_t mode, const void* buffer,
                    uint32_t* errOut);

// Reads *count records from record `first`, or counts (kRunCountOnly) or counts and reads all
// (kRunReadAll); *count becomes the number of whole records read. Never reads more than the
// buffer holds: a longer run is cut to the buffer's whole records.
int RecordFileReadRun(const PathArg& path, uint32_t recordSize, int32_t first, uint32_t* count,
                      void* buffer, uint32_t bufferSize, uint32_t* errOut);

// Size (low 32 bits) and attribute word of the first file the path names; the last component may
// hold the wildcards * and ?.
int FileQueryInfo(const PathArg& path, uint32_t* size, uint32_t* attributes, uint32_t* errOut);

// Mode 0: 0 when folder/name can be opened for reading, else the open code. Mode 1: the same, but
// an empty file is deleted (under the writers' lock) and the result is 1.
int FileCheck(const PathArg& folder, const PathArg& name, int mode, uint32_t* errOut);

}  // namespace kestrin
