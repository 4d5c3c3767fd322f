#pragma once
// The files a server monitor keeps for each host whose resources it samples, in the Devs folder,
// named by the host's MAC ("%02X-%02X-%02X-%02X-%02X-%02X") and a suffix; the manager's resource
// view reads the two snapshots. Numbers are u32 little-endian, times seconds since 2000-01-01
// local time, and kHostNoValue means no value.
//
// "<MAC>.sys.res" (HostResourceSnapshot), 552 bytes, rewritten whole by each sample: a 48-byte
// head of value pairs, then 16 bytes per processor. Every pair is {previous, current}: the
// previous field holds the current value the file had before the sample, so the file keeps the
// last two samples. Processors 0 to 30 fit whole; the last 8 bytes hold the two index fields of
// processor 31.
//
// "<MAC>.sto.res" (StorageSnapshot), rewritten whole by a sample that found a disk, at most
// 40,960 bytes, n = disk count:
//   0 disk count n, 4 file length = 32 + 20n + the descriptions, 8/12 sample time pair,
//   16/20 RAM used pair (the RAM entry's scaled used amount, 0 when the host reports none),
//   24/28 reserved pair (0), 32 + 12k {type code, allocation unit, scaled size} of disk k,
//   32 + 12n + 8k {previous, current} scaled used of disk k, 32 + 20n the n descriptions, each
//   NUL-terminated. When the disk count changed since the last sample every previous field reads
//   kHostNoValue.
//
// "<MAC>.sys.%02d.his" and "<MAC>.sto.%02d.his" (month of the sample, 01..12): one record per
// sample appended at the exact end; the sample empties the next month's pair, so a month's file
// starts empty.
//   HostResourceHistoryRecord: 0 size = 28 + 8n, 4 time, 8 users, 12 processes, 16 memory size
//   code, 20 and 24 reserved (0), 28 n processor indexes, 28 + 4n n loads.
//   StorageHistoryRecord: 0 size = 20 + 16n + the descriptions, 4 time, 8 disk count, 12 RAM used,
//   16 reserved (0), 20 + 16k {type code, allocation unit, scaled size, scaled used} of disk k,
//   20 + 16n the descriptions.
//
// Sizes are "scaled": MB of 1,000,000 or 1,048,576 bytes, by the host's size unit.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

inline constexpr char kHostSnapshotSuffix[] = ".sys.res";
inline constexpr char kStorageSnapshotSuffix[] = ".sto.res";
// ".sys.%02d.his" and ".sto.%02d.his" for a month 1..12.
std::string HostHistorySuffix(int month);
std::string StorageHistorySuffix(int month);

inline constexpr uint32_t kHostNoValue = 0xFFFFFFFFu;
inline constexpr uint32_t kHostSnapshotBytes = 552;
inline constexpr uint32_t kStorageSnapshotMaxBytes = 40960;

#pragma pack(push, 1)
struct HostSnapshotHead {
  uint32_t previousTime;
  uint32_t time;
  uint32_t previousUsers;
  uint32_t users;
  uint32_t previousProcesses;
  uint32_t processes;
  uint32_t memorySizeCode;  // no previous value
  uint32_t processorCount;  // no previous value
  uint32_t previousReserved1;
  uint32_t reserved1;
  uint32_t previousReserved2;
  uint32_t reserved2;
};
struct HostSnapshotProcessor {
  uint32_t previousIndex;
  uint32_t index;  // the processor's hrDevice index
  uint32_t previousLoad;
  uint32_t load;  // %
};
struct StorageSnapshotHead {
  uint32_t diskCount;
  uint32_t length;
  uint32_t previousTime;
  uint32_t time;
  uint32_t previousRamUsed;
  uint32_t ramUsed;
  uint32_t previousReserved;
  uint32_t reserved;
};
struct StorageSnapshotDisk {
  uint32_t typeCode;
  uint32_t allocationUnit;
  uint32_t size;
};
#pragma pack(pop)
static_assert(sizeof(HostSnapshotHead) == 48);
static_assert(offsetof(HostSnapshotHead, memorySizeCode) == 24);
static_assert(offsetof(HostSnapshotHead, previousReserved1) == 32);
static_assert(offsetof(HostSnapshotHead, reserved2) == 44);
static_assert(sizeof(HostSnapshotProcessor) == 16);
static_assert(sizeof(StorageSnapshotHead) == 32);
static_assert(offsetof(StorageSnapshotHead, previousRamUsed) == 16);
static_assert(offsetof(StorageSnapshotHead, reserved) == 28);
static_assert(sizeof(StorageSnapshotDisk) == 12);

// hrStorageType values and the type codes the files carry. Codes 3, 4, 8 and 9 are disks,
// code 1 is RAM; an unrecognised type is code 0. Labels are UTF-8.
struct StorageTypeRow {
  const char* oid;
  uint32_t code;
  const char* label;
};
inline constexpr StorageTypeRow kStorageTypeTable[] = {
    {"1.3.6.1.2.1.25.2.1.1", 0, "その他"},
    {"1.3.6.1.2.1.25.2.1.2", 1, "ＲＡＭ"},
    {"1.3.6.1.2.1.25.2.1.3", 2, "仮想メモリ"},
    {"1.3.6.1.2.1.25.2.1.4", 3, "固定ディスク"},
    {"1.3.6.1.2.1.25.2.1.5", 4, "リムーバブルディスク"},
    {"1.3.6.1.2.1.25.2.1.6", 5, "フロッピーディスク"},
    {"1.3.6.1.2.1.25.2.1.7", 6, "コンパクトディスク"},
    {"1.3.6.1.2.1.25.2.1.8", 7, "ＲＡＭディスク"},
    {"1.3.6.1.2.1.25.2.1.9", 8, "フラッシュメモリ"},
    {"1.3.6.1.2.1.25.2.1.10", 9, "ネットワークディスク"},
};
inline constexpr uint32_t kStorageTypeRam = 1;
bool StorageTypeIsDisk(uint32_t code);

// What one sample found of a host's processors.
struct HostSample {
  uint32_t time = 0;
  uint32_t users = 0;
  uint32_t processes = 0;
  uint32_t memorySizeCode = 0;
  std::span<const uint32_t> processorIndexes;
  std::span<const uint32_t> processorLoads;  // as many as processorIndexes
};

// One disk of a sample.
struct StorageDisk {
  uint32_t typeCode = 0;
  uint32_t allocationUnit = 0;
  uint32_t size = 0;
  uint32_t used = 0;
  std::string_view description;  // without its NUL
};
struct StorageSample {
  uint32_t time = 0;
  uint32_t ramUsed = 0;
  std::span<const StorageDisk> disks;
};

// The new HostResourceSnapshot from the old file's bytes (empty when there was none; bytes past
// the snapshot's size are ignored, missing ones read as kHostNoValue) and the sample.
std::vector<uint8_t> HostSnapshotBuild(std::span<const uint8_t> old, const HostSample& sample);
std::vector<uint8_t> HostHistoryRecordBuild(const HostSample& sample);

// The new StorageSnapshot from the old file's bytes and the sample: the previous fields come from
// the old file only when its disk count is the sample's. Descriptions that would take the file
// past kStorageSnapshotMaxBytes are written empty.
std::vector<uint8_t> StorageSnapshotBuild(std::span<const uint8_t> old,
                                          const StorageSample& sample);
std::vector<uint8_t> StorageHistoryRecordBuild(const StorageSample& sample);

}  // namespace kestrin
