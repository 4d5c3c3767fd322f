#include "manager/views/file_bytes.h"

#include <algorithm>

#include "common/record_file.h"

namespace kestrin {

int ViewFileRead(const std::u16string& path, uint32_t maxBytes, std::vector<uint8_t>& bytes) {
  bytes.clear();
  std::string utf8;
  if (!PathArg(path).ToUtf8(utf8)) return kLibOpenPathLength;
  UniqueFd fd;
  uint32_t error = 0;
  int rc = FileOpenForReading(utf8, fd, &error);
  if (rc != kLibSuccess) return rc;
  uint32_t size = 0;
  rc = FileGetSize(fd.Get(), &size, &error);
  if (rc != kLibSuccess) return rc;
  bytes.resize(std::min(size, maxBytes));
  uint32_t got = 0;
  rc = FileReadExact(fd.Get(), bytes.data(), static_cast<uint32_t>(bytes.size()), &got, &error);
  if (rc != kLibSuccess && rc != kLibShortRead) {
    bytes.clear();
    return rc;
  }
  bytes.resize(got);  // a writer may have cut the file meanwhile
  return kLibSuccess;
}

}  // namespace kestrin
