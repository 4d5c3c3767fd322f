#include <cstring>

#include "manager/portmap/port_map_data.h"
#include "manager/views/file_bytes.h"

namespace kestrin {

void LinkImageRead(const std::u16string& devsFolder, uint32_t key, bool atOpening,
                   LinkImage& image) {
  image.records.clear();
  std::vector<uint8_t> bytes;
  if (ViewFileRead(HubFilePath(devsFolder, key, kSwitchLinkSuffix), kLinkImageBytesMax, bytes) ==
      0) {
    image.records.resize(bytes.size() / kLinkRecordBytes);
    if (!image.records.empty()) {
      std::memcpy(image.records.data(), bytes.data(), image.records.size() * kLinkRecordBytes);
    }
  }
  if (atOpening) image.inUse = !image.records.empty();
}

}  // namespace kestrin
