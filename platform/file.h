#pragma once
// Files opened the way the system's shared files expect: Windows access, share mode and creation
// disposition, with share modes emulated by flock(2).
//
// A handle with write access whose share mode denies writing takes flock(LOCK_EX|LOCK_NB) right
// after it is opened; a conflict is a sharing violation (32) that the caller may retry. Readers
// take no lock, so they never wait and are never waited for. flock locks belong to the open file
// description, so two threads of one process exclude each other just as two processes do.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/creation_policy.h"
#include "platform/unique_fd.h"

namespace kestrin::platform {

inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;

inline constexpr uint32_t kFileShareRead = 0x1;
inline constexpr uint32_t kFileShareWrite = 0x2;
inline constexpr uint32_t kFileShareDelete = 0x4;

// Creation dispositions, with their Windows values.
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;
// Not a Windows value: open the file when it exists and take its writer lock; a missing file (in a
// folder that exists) is a success with no descriptor. Used before a whole-file replace.
inline constexpr uint32_t kOpenIfExists = 0x100;

// Mode of files created without the policy (the umask applies).
inline constexpr mode_t kDefaultFileMode = 0666;

// One try at opening `path` (UTF-8). Returns 0 with `out` holding the descriptor, or the Windows
// error. `existed` tells whether the file was there before (meaningful for create-always and
// open-always). Create-always and truncate-existing empty the file only once the lock is held.
uint32_t FileOpenOnce(const std::string& path, uint32_t access, uint32_t shareMode,
                      uint32_t disposition, mode_t createMode, UniqueFd& out, bool& existed);

// Replaces the whole contents of `path`: writes a sibling temporary file, flushes it to disk and
// renames it over the target, so that neither a reader nor a crash ever sees a short file. When
// `model` is a descriptor of the current file, the new file keeps its mode and group. Returns 0 or
// the Windows error; a failure leaves the old file as it was.
uint32_t FileReplaceContents(const std::string& path, const void* data, size_t size,
                             mode_t createMode, int model = -1);

// Tests only: a function called after the new contents are flushed and before the rename, so a
// test can kill the writer at that point. Null removes it.
void SetReplaceHookForTest(void (*hook)());

// The folder part of a path ("." when there is none).
std::string ParentFolder(const std::string& path);

}  // namespace kestrin::platform
