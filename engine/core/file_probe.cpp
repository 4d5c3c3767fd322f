#include "engine/core/file_probe.h"

#include "common/record_file.h"
#include "platform/win_error.h"

namespace kestrin {

int FileProbe(const PathArg& path, uint32_t* errOut) {
  uint32_t attributes = 0;
  uint32_t error = 0;
  const int result = FileQueryInfo(path, nullptr, &attributes, &error);
  if (result == kLibSuccess)
    platform::SetLastError(platform::kErrorSuccess);
  else if (result == kLibOpenPathLength)
    platform::SetLastError(platform::kErrorInvalidName);
  if (errOut != nullptr) *errOut = platform::GetLastError();
  if (result != kLibSuccess) return -1;
  return (attributes & kFileAttributeReadOnly) != 0 ? 1 : 0;
}

}  // namespace kestrin
