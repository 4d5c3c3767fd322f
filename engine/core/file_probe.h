#pragma once
// The engine's existence test for a file.

#include <cstdint>

#include "common/path_arg.h"

namespace kestrin {

// -1 when the file's attributes cannot be read, or its name holds '*' or '?' (error 2: such a
// name is no one file), else its read-only bit (0 or 1). errOut (may be null) always receives the
// thread's last Windows error: 0 after a successful probe.
int FileProbe(const PathArg& path, uint32_t* errOut);

}  // namespace kestrin
