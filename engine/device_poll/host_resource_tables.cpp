#include "engine/device_poll/host_resource_tables.h"

#include <algorithm>
#include <cstring>

#include "common/sjis_text.h"

namespace kestrin {

void HostResourceTablesClear(HostResourceTables& tables) {
  std::memset(&tables, 0, sizeof tables);
  tables.poolCursor = 1;  // byte 0 stays the empty text every entry starts with
}

std::string_view HostStorageDescription(const HostResourceTables& tables, uint32_t i) {
  if (i >= kHostStorageRows) return {};
  const uint32_t at = tables.descriptionAt[i];
  if (at >= kHostDescriptionPoolBytes) return {};
  return {tables.pool + at, ::strnlen(tables.pool + at, kHostDescriptionPoolBytes - at)};
}

void HostStorageDescriptionStore(HostResourceTables& tables, uint32_t i, std::string_view text) {
  const uint32_t cursor = std::max<uint32_t>(tables.poolCursor, 1);
  if (i >= kHostStorageRows || cursor >= kHostDescriptionPoolBytes) return;
  const size_t room = std::min<size_t>(kHostDescriptionMax, kHostDescriptionPoolBytes - cursor - 1);
  const size_t length = SjisTruncate(text, room);
  std::memcpy(tables.pool + cursor, text.data(), length);
  tables.pool[cursor + length] = '\0';
  tables.descriptionAt[i] = static_cast<uint16_t>(cursor);
  tables.poolCursor = cursor + static_cast<uint32_t>(length) + 1;
}

}  // namespace kestrin
