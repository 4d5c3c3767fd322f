#include "manager/portmap/port_layout.h"

#include <vector>

#include "common/record_file.h"
#include "common/switch_port_files.h"
#include "manager/portmap/port_map_data.h"
#include "manager/views/file_bytes.h"

namespace kestrin {

PortLayout PortLayoutParse(std::span<const uint8_t> bytes) {
  PortLayout layout;
  if (bytes.size() < 3) return layout;
  layout.rows = bytes[0] == '1' ? 1 : 2;
  layout.startSide = bytes[1] == 'L' ? kStartLeft : kStartRight;
  layout.portMap = bytes[2] >= '1' && bytes[2] <= '3' ? bytes[2] - '0' : kPortMapLowerUpper;
  return layout;
}

std::array<char, 5> PortLayoutBytes(const PortLayout& layout) {
  const char map =
      layout.portMap >= 1 && layout.portMap <= 3 ? static_cast<char>('0' + layout.portMap) : '4';
  return {layout.rows == 1 ? '1' : '2', layout.startSide == kStartLeft ? 'L' : 'R', map, '\r',
          '\n'};
}

PortLayout PortLayoutDefault(int accessPorts) {
  const char* bytes = accessPorts <= kLayoutOneRowPorts ? kLayoutOneRow : kLayoutTwoRows;
  return PortLayoutParse(std::span(reinterpret_cast<const uint8_t*>(bytes), kLayoutBytes));
}

bool PortLayoutRead(const std::u16string& devsFolder, uint32_t key, int accessPorts,
                    PortLayout& layout) {
  std::vector<uint8_t> bytes;
  if (ViewFileRead(HubFilePath(devsFolder, key, kSwitchLayoutSuffix), kLayoutBytes, bytes) != 0 ||
      bytes.size() < kLayoutBytes) {
    layout = PortLayoutDefault(accessPorts);
    return false;
  }
  layout = PortLayoutParse(bytes);
  return true;
}

int PortLayoutWrite(const std::u16string& devsFolder, uint32_t key, const PortLayout& layout) {
  const std::array<char, 5> bytes = PortLayoutBytes(layout);
  uint32_t error = 0;
  return RecordFileWrite(PathArg(HubFilePath(devsFolder, key, kSwitchLayoutSuffix)), kLayoutBytes,
                         1, bytes.data(), &error);
}

}  // namespace kestrin
