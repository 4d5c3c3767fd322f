#pragma once
// Reading one of the engine's files whole for a view: the manager reads, never waits for a writer
// and is never waited for, and takes at most a bound it sets per file, so that a file someone
// filled without limit cannot exhaust its memory.

#include <cstdint>
#include <string>
#include <vector>

namespace kestrin {

// Reads the file's first `maxBytes` bytes (the whole file when it is shorter). Returns 0, or the
// open or read failure (-46 when the file does not exist); `bytes` then holds nothing.
int ViewFileRead(const std::u16string& path, uint32_t maxBytes, std::vector<uint8_t>& bytes);

}  // namespace kestrin
