// What a host's agent answers to a host-resource poll, and the old snapshot files a sample reads
// back from the shared Devs folder, are outside input. The first byte picks the query code the
// answer is parsed as (and the size unit); the rest is a whole SNMP message whose varbinds go to
// the parser one by one. The same bytes are also read as an old snapshot of either file. Nothing
// may be written outside the device, its tables and the new file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "common/host_resource_files.h"
#include "engine/core/device_table.h"
#include "engine/device_poll/host_resource_parsers.h"
#include "engine/device_poll/host_resource_summary.h"
#include "engine/device_poll/host_resource_tables.h"
#include "platform/snmp/snmp_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kestrin;
  if (size < 1) return 0;
  const uint32_t code = data[0] % 12;
  const std::span<const uint8_t> rest(data + 1, size - 1);

  static HostResourceTables tables;
  HostResourceTablesClear(tables);
  DeviceEntry device{};
  device.hostTables = &tables;
  device.sizeUnit = (data[0] & 0x80) != 0 ? 1000 : 1024;
  device.cpuThreshold = 1;
  device.memoryThreshold = 1;
  device.storageThreshold = 1;
  device.processThreshold = 1;
  // Storage indexes 0..9 are known, as after the index walk, so column answers are stored.
  for (uint32_t i = 0; i < 10; ++i) tables.storageIndexes[device.storageRows++] = i;

  platform::SnmpMessage message;
  if (platform::SnmpDecodeMessage(rest, message)) {
    for (const platform::SnmpVarBind& varbind : message.pdu.varbinds) {
      HostResourceParse(code, device, varbind);
    }
  }
  if (device.processorRows > kHostProcessorRows || device.storageRows > kHostStorageRows ||
      tables.poolCursor > kHostDescriptionPoolBytes) {
    std::abort();
  }
  HostProcessorAlerts(device);
  HostSummary summary;
  HostResourceSummarize(device, summary);

  std::vector<StorageDisk> disks;
  for (uint32_t k = 0; k < summary.diskCount; ++k) {
    const uint32_t i = summary.diskEntries[k];
    disks.push_back({tables.typeCodes[i], tables.allocationUnits[i], tables.scaledSizes[i],
                     tables.scaledUsed[i], HostStorageDescription(tables, i)});
  }
  const std::vector<uint8_t> old(rest.begin(), rest.end());
  const HostSample sample{1,
                          2,
                          3,
                          4,
                          {tables.processorIndexes, device.processorRows},
                          {tables.processorLoads, device.processorRows}};
  if (HostSnapshotBuild(old, sample).size() != kHostSnapshotBytes) std::abort();
  const std::vector<uint8_t> storage = StorageSnapshotBuild(old, {1, summary.ramUsed, disks});
  if (storage.size() > kStorageSnapshotMaxBytes) std::abort();
  return 0;
}
