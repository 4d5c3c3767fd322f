#pragma once
// Whole-record reads and writes of the shared files, over the retrying open (common/file_open.h)
// and the thin wrappers (common/file_io.h); this header brings both, and the queries by name.
//
// Conventions: functions return 0, a positive value where stated, or a negative LibErrorCode;
// whenever a system call fails its Windows error number goes to *errOut (errOut may be null).
// Sizes and positions are unsigned 32-bit, so files stay below 4 GiB - 1.
//
// Writers (read/write access, sharing reads only) exclude each other and wait for each other
// through the retrying open; readers (sharing reads and writes) never wait and are never waited
// for. A create-or-replace write (mode -2) replaces the file atomically.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "common/file_io.h"
#include "common/file_open.h"
#include "common/file_query.h"
#include "common/lib_error.h"
#include "common/path_arg.h"
#include "platform/file_replace.h"

namespace kestrin {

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

// Reads record `index` (from 1) of `recordSize` bytes into buffer, which holds bufferSize bytes.
// With recordSize kWholeFile the whole file is read and the result is its size; a file larger
// than the buffer is refused with -8 (errOut 122) and nothing is read.
int RecordFileRead(const PathArg& path, uint32_t recordSize, int32_t index, void* buffer,
                   uint32_t bufferSize, uint32_t* errOut);

// Writes one record (or recordSize & ~kByteUnits bytes) at the place `mode` names.
int RecordFileWrite(const PathArg& path, uint32_t recordSize, int32_t mode, const void* buffer,
                    uint32_t* errOut);

// Mode -2 of RecordFileWrite: `size` bytes as the whole file, replaced atomically under the
// writers' lock (platform/file_replace.h). With `secret` the file holds a password: it never has
// rights for others, not even for a moment. Returns 0 (1 for size 0 when the file existed), the
// open codes while the file cannot be reached or locked, -56 when the disk is full, -55 when the
// new contents cannot be written or put in place, -47 when the temporary file cannot be made.
int RecordFileReplace(const PathArg& path, const void* data, uint32_t size, bool secret,
                      uint32_t* errOut);

// A whole-file replace written ahead of its rename (platform/file_replace.h, ReplaceAhead), for a
// caller that decides under a lock of its own: RecordFileWriteAhead writes and flushes the
// contents without the file's lock, and RecordFileCommitAhead renames them over the existing file,
// under its writers' lock, when `unchanged` still says so there. Both return as RecordFileReplace;
// *committed tells whether the contents took the file's place (not when `unchanged` said no or the
// file is gone: it is then left as it was).
int RecordFileWriteAhead(const PathArg& path, const void* data, uint32_t size,
                         platform::ReplaceAhead& ahead, uint32_t* errOut);
int RecordFileCommitAhead(platform::ReplaceAhead& ahead, const std::function<bool()>& unchanged,
                          bool* committed, uint32_t* errOut);

// A read-change-write of an existing shared file under its writers' lock (platform/file_replace.h,
// FileUpdateOnce): `change` gets the whole contents (at most maxBytes) and says whether to keep,
// replace or delete the file; writers that come meanwhile wait, as they wait for a replace.
// Returns 0, -46 when the file does not exist, -8 (errOut 122) when it is longer than maxBytes,
// the open codes while the file cannot be reached or locked, and for the write as
// RecordFileReplace.
enum class RecordUpdate { kKeep, kReplace, kDelete };
int RecordFileUpdate(const PathArg& path, uint32_t maxBytes,
                     const std::function<RecordUpdate(std::string& contents)>& change,
                     uint32_t* errOut);

// Removes the temporary files that killed writers of whole-file replaces left in `folder` and in
// its sub-folders (platform/file_replace.h). Call it at a program's start, holding the program's
// single-instance lock. Returns the number of files removed.
size_t RecordFileLeftoversRemove(const PathArg& folder);

// Reads *count records from record `first`, or counts (kRunCountOnly) or counts and reads all
// (kRunReadAll); *count becomes the number of whole records read. Never reads more than the
// buffer holds: a longer run is cut to the buffer's whole records.
int RecordFileReadRun(const PathArg& path, uint32_t recordSize, int32_t first, uint32_t* count,
                      void* buffer, uint32_t bufferSize, uint32_t* errOut);

}  // namespace kestrin
