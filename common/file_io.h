#pragma once
// Five thin wrappers over an open file that turn system errors into the library's negative codes:
// read and write exactly, seek, size and set the end. Sizes and positions are unsigned 32-bit,
// so files stay below 4 GiB - 1. Whenever a system call fails its Windows error number goes to
// *errOut (errOut may be null).

#include <cstdint>

namespace kestrin {

// The failure value of a size or position: no file of this size or more is read or written
// (FileGetSize fails on one), and FileQueryInfo gives a larger file this size, above every bound a
// reader checks, so that it never looks small.
inline constexpr uint32_t kFileSizeTooLarge = 0xFFFFFFFF;

int FileReadExact(int fd, void* buffer, uint32_t length, uint32_t* bytesRead, uint32_t* errOut);
int FileWriteExact(int fd, const void* buffer, uint32_t length, uint32_t* bytesWritten,
                   uint32_t* errOut);
// method: 0 from the start, 1 from the current position, 2 from the end.
int FileSeek(int fd, int64_t offset, uint32_t method, uint32_t* errOut);
int FileGetSize(int fd, uint32_t* size, uint32_t* errOut);
// mode 1: the new size is amount; 2: the current position plus amount; 3: the size plus amount.
int FileSetEnd(int fd, int64_t amount, int mode, uint32_t* newSize, uint32_t* errOut);

}  // namespace kestrin
