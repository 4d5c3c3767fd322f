#include "engine/core/file_probe.h"

#include <string>

#include "common/lib_error.h"
#include "common/record_file.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

// The attribute query takes '*' and '?' in a file's name as wildcards and answers for the first
// file they match; an existence test of one file must not be answered by another.
bool NameHasWildcard(const PathArg& path) {
  std::string utf8;
  if (!path.ToUtf8(utf8)) return false;
  const size_t slash = utf8.find_last_of('/');
  const std::string_view name =
      std::string_view(utf8).substr(slash == std::string::npos ? 0 : slash + 1);
  return name.find_first_of("*?") != std::string_view::npos;
}

}  // namespace

int FileProbe(const PathArg& path, uint32_t* errOut) {
  if (NameHasWildcard(path)) {
    platform::SetLastError(platform::kErrorFileNotFound);
    ErrOutStore(errOut, platform::kErrorFileNotFound);
    return -1;
  }
  uint32_t attributes = 0;
  uint32_t error = 0;
  const int result = FileQueryInfo(path, nullptr, &attributes, &error);
  if (result == kLibSuccess)
    platform::SetLastError(platform::kErrorSuccess);
  else if (result == kLibOpenPathLength)
    platform::SetLastError(platform::kErrorInvalidName);
  ErrOutStore(errOut, platform::GetLastError());
  if (result != kLibSuccess) return -1;
  return (attributes & kFileAttributeReadOnly) != 0 ? 1 : 0;
}

}  // namespace kestrin
