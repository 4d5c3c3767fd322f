#pragma once
// The tables the host-resource parsers fill during one query (a search) or one sample (a server
// monitor): the processor rows and, by storage entry, the storage columns. Entry i of every
// storage table belongs to the i-th storage index of the walk. The search keeps one set; each
// monitor slot has its own, zeroed before every sample.

#include <cstdint>
#include <string_view>

namespace kestrin {

inline constexpr uint32_t kHostProcessorRows = 200;
inline constexpr uint32_t kHostStorageRows = 100;
// The description pool of a set and the longest text kept (hrStorageDescr is a DisplayString of
// at most 255 octets); a text that does not fit the pool's rest is cut to it.
inline constexpr uint32_t kHostDescriptionPoolBytes = 14336;
inline constexpr uint32_t kHostDescriptionMax = 255;

struct HostResourceTables {
  uint32_t processorIndexes[kHostProcessorRows];  // hrDevice index of each row, in walk order
  uint32_t processorLoads[kHostProcessorRows];    // load % of the same row
  uint32_t storageIndexes[kHostStorageRows];      // hrStorageIndex values, in walk order
  uint32_t typeCodes[kHostStorageRows];           // storage type code, 0 when not recognised
  uint32_t allocationUnits[kHostStorageRows];     // bytes per allocation unit
  uint32_t scaledSizes[kHostStorageRows];         // MB by the device's size unit
  uint32_t scaledUsed[kHostStorageRows];
  uint16_t descriptionAt[kHostStorageRows];  // the text's place in the pool; 0 the empty text
  uint32_t poolCursor;                       // the next free byte of the pool
  char pool[kHostDescriptionPoolBytes];      // byte 0 is the empty text
};
static_assert(sizeof(HostResourceTables) <= 20480, "a monitor slot's work area");

// Clears every table and empties the pool.
void HostResourceTablesClear(HostResourceTables& tables);

// The description of storage entry i (empty when none was stored).
std::string_view HostStorageDescription(const HostResourceTables& tables, uint32_t i);

// Copies text into the pool as the description of storage entry i: at most kHostDescriptionMax
// bytes and what the pool has left, never half a double-byte character, NUL-terminated.
void HostStorageDescriptionStore(HostResourceTables& tables, uint32_t i, std::string_view text);

}  // namespace kestrin
