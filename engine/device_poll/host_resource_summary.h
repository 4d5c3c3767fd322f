#pragma once
// What a host-resource poll makes of the values it read: the size codes, the CPU %, the summary
// over the storage entries (RAM, disks, totals) and the alert bits against the device's
// thresholds. Percentages are computed in 64 bits, so hosts with tens of terabytes of disk get
// their true share; a percentage above 255 (an agent that reports more used than size) is kept
// as 255.

#include <cstdint>

#include "engine/core/device_table.h"

namespace kestrin {

// Alert bits of DeviceEntry::hostAlertBits.
inline constexpr uint16_t kHostAlertCpu = 0x01;
inline constexpr uint16_t kHostAlertMemory = 0x02;
inline constexpr uint16_t kHostAlertProcesses = 0x04;
inline constexpr uint16_t kHostAlertStorage = 0x10;

// The size codes: a value up to 32,767 as it is, a larger one divided once more (memory by
// 1,024, disks by the size unit) with bit 15 set.
uint16_t MemorySizeCode(uint32_t memoryMb);
uint16_t DiskSizeCode(uint32_t totalDisk, uint16_t sizeUnit);

// The CPU % of the device's processor rows: the first row's load, or the average load when there
// are several rows whose loads add up to more than 0; 0 without a row.
uint8_t HostCpuPercent(const DeviceEntry& device);

// After the processor walk: stores the CPU %, then ORs in the CPU and process alerts.
void HostProcessorAlerts(DeviceEntry& device);

// What the summary found besides what it stored in the device.
struct HostSummary {
  uint32_t ramUsed = 0;            // the RAM entry's scaled used amount, 0 without one
  uint32_t diskEntries[100] = {};  // storage entries that are disks, in entry order
  uint32_t diskCount = 0;
};

// The summary over the storage entries read: memory % and RAM used from the (last) RAM entry, the
// disks (type 3, 4, 8 or 9 with a size), and with at least one disk the totals, the disk %, the
// disk size code and the disk count, then the memory and storage alerts. With no disk the disk
// fields keep their values and no memory alert is judged.
void HostResourceSummarize(DeviceEntry& device, HostSummary& summary);

}  // namespace kestrin
