#pragma once
// Questions about a shared file by its name: its size and attributes, when it was written, and
// whether it can be read (deleting it when it is empty).

#include <cstdint>

#include "common/file_io.h"
#include "common/path_arg.h"

namespace kestrin {

// Windows attribute bits that FileQueryInfo reports.
inline constexpr uint32_t kFileAttributeReadOnly = 0x01;
inline constexpr uint32_t kFileAttributeDirectory = 0x10;
inline constexpr uint32_t kFileAttributeArchive = 0x20;

// Size (kFileSizeTooLarge for a file of that size or more) and attribute word of the first file
// the path names; the last component may hold the wildcards * and ?.
int FileQueryInfo(const PathArg& path, uint32_t* size, uint32_t* attributes, uint32_t* errOut);

// Whether the file was last written before the given month (1..12) began on the local calendar.
// A file of one month, or of one year, whose name is reused a year (or two) later: it then holds
// the earlier one and may go; a file written since, also by a clock since set back, holds the
// current one. False when the name cannot be read.
bool FileWrittenBeforeMonth(const PathArg& path, int year, int month);

// Mode 0: 0 when folder/name can be opened for reading, else the open code. Mode 1: the same, but
// an empty file is deleted (under the writers' lock) and the result is 1.
int FileCheck(const PathArg& folder, const PathArg& name, int mode, uint32_t* errOut);

}  // namespace kestrin
