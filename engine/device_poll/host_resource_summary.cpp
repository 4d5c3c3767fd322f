#include "engine/device_poll/host_resource_summary.h"

#include <algorithm>

#include "common/host_resource_files.h"
#include "engine/device_poll/host_resource_tables.h"

namespace kestrin {
namespace {

constexpr uint32_t kSizeCodeMax = 0x7FFF;
constexpr uint16_t kSizeCodeDivided = 0x8000;

uint8_t Percent(uint64_t part, uint64_t whole) {
  return static_cast<uint8_t>(std::min<uint64_t>(part * 100 / whole, 255));
}

uint16_t U16At(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

}  // namespace

uint16_t MemorySizeCode(uint32_t memoryMb) {
  if (memoryMb <= kSizeCodeMax) return static_cast<uint16_t>(memoryMb);
  return static_cast<uint16_t>((memoryMb >> 10) | kSizeCodeDivided);
}

uint16_t DiskSizeCode(uint32_t totalDisk, uint16_t sizeUnit) {
  const uint32_t unit = sizeUnit == 0 ? 1024 : sizeUnit;
  const uint32_t once = totalDisk / unit;
  if (once <= kSizeCodeMax) return static_cast<uint16_t>(once);
  return static_cast<uint16_t>(std::min(once / unit, kSizeCodeMax) | kSizeCodeDivided);
}

uint8_t HostCpuPercent(const DeviceEntry& device) {
  const HostResourceTables* tables = device.hostTables;
  const uint32_t rows = std::min<uint32_t>(device.processorRows, kHostProcessorRows);
  if (tables == nullptr || rows == 0) return 0;
  uint64_t sum = 0;
  for (uint32_t i = 0; i < rows; ++i) sum += tables->processorLoads[i];
  const uint64_t load = rows > 1 && sum > 0 ? sum / rows : tables->processorLoads[0];
  return static_cast<uint8_t>(std::min<uint64_t>(load, 255));
}

void HostProcessorAlerts(DeviceEntry& device) {
  const uint8_t cpu = HostCpuPercent(device);
  device.valueBlock[kHostValueCpu] = cpu;
  if (device.cpuThreshold != 0 && cpu >= device.cpuThreshold) device.hostAlertBits |= kHostAlertCpu;
  const uint16_t processes = U16At(device.valueBlock + kHostValueProcesses);
  if (device.processThreshold != 0 && processes >= device.processThreshold) {
    device.hostAlertBits |= kHostAlertProcesses;
  }
}

void HostResourceSummarize(DeviceEntry& device, HostSummary& summary) {
  summary = HostSummary{};
  const HostResourceTables* tables = device.hostTables;
  if (tables == nullptr) return;
  const uint32_t entries = std::min<uint32_t>(device.storageRows, kHostStorageRows);
  uint64_t totalSize = 0;
  uint64_t totalUsed = 0;
  bool storageOver = false;
  for (uint32_t i = 0; i < entries; ++i) {
    const uint32_t type = tables->typeCodes[i];
    const uint32_t size = tables->scaledSizes[i];
    const uint32_t used = tables->scaledUsed[i];
    if (type == kStorageTypeRam) {
      if (size != 0) device.valueBlock[kHostValueMemory] = Percent(used, size);
      summary.ramUsed = used;
    } else if (StorageTypeIsDisk(type) && size > 0) {
      summary.diskEntries[summary.diskCount++] = i;
      totalSize += size;
      totalUsed += used;
      if (device.storageThreshold != 0 && Percent(used, size) >= device.storageThreshold) {
        storageOver = true;
      }
    }
  }
  if (summary.diskCount == 0) return;
  // The totals are u32 fields of the device list; a sum past them stays at their largest value.
  device.diskTotal = static_cast<uint32_t>(std::min<uint64_t>(totalSize, 0xFFFFFFFEu));
  device.diskUsed = static_cast<uint32_t>(std::min<uint64_t>(totalUsed, 0xFFFFFFFEu));
  device.valueBlock[kHostValueDisk] = totalSize == 0 ? 0 : Percent(totalUsed, totalSize);
  device.sizeCodes[1] = DiskSizeCode(device.diskTotal, device.sizeUnit);
  device.hostResourceBytes[kHostDiskCountByte] = static_cast<uint8_t>(summary.diskCount);
  if (device.memoryThreshold != 0 && summary.ramUsed > 0 &&
      device.valueBlock[kHostValueMemory] >= device.memoryThreshold) {
    device.hostAlertBits |= kHostAlertMemory;
  }
  if (storageOver) device.hostAlertBits |= kHostAlertStorage;
}

}  // namespace kestrin
