#include "common/host_resource_files.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace kestrin {
namespace {

std::string MonthSuffix(const char* kind, int month) {
  char text[24];
  std::snprintf(text, sizeof text, ".%s.%02d.his", kind, month);
  return text;
}

uint32_t U32At(std::span<const uint8_t> bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, sizeof v);
  return v;
}

void PutU32(std::vector<uint8_t>& bytes, size_t at, uint32_t v) {
  std::memcpy(bytes.data() + at, &v, sizeof v);
}

void Append(std::vector<uint8_t>& bytes, uint32_t v) {
  bytes.resize(bytes.size() + sizeof v);
  PutU32(bytes, bytes.size() - sizeof v, v);
}

// The old file's bytes over a buffer of kHostNoValue bytes, at most `size` of them.
std::vector<uint8_t> OldOver(std::span<const uint8_t> old, size_t size) {
  std::vector<uint8_t> bytes(size, 0xFF);
  std::copy_n(old.begin(), std::min(old.size(), size), bytes.begin());
  return bytes;
}

void CurrentToPrevious(std::vector<uint8_t>& bytes, size_t previousAt) {
  PutU32(bytes, previousAt, U32At(bytes, previousAt + 4));
}

size_t DescriptionsLength(std::span<const StorageDisk> disks) {
  size_t length = 0;
  for (const StorageDisk& d : disks) length += d.description.size() + 1;
  return length;
}

// The descriptions one after the other, each with its NUL; those that would pass `room` bytes
// in all are written as empty texts.
void AppendDescriptions(std::vector<uint8_t>& bytes, std::span<const StorageDisk> disks,
                        size_t room) {
  size_t used = 0;
  for (size_t k = 0; k < disks.size(); ++k) {
    const std::string_view text = disks[k].description;
    const size_t stillNeeded = disks.size() - k - 1;  // at least a NUL for each later disk
    if (used + text.size() + 1 + stillNeeded <= room) {
      bytes.insert(bytes.end(), text.begin(), text.end());
      used += text.size();
    }
    bytes.push_back(0);
    ++used;
  }
}

}  // namespace

std::string HostHistorySuffix(int month) { return MonthSuffix("sys", month); }
std::string StorageHistorySuffix(int month) { return MonthSuffix("sto", month); }

bool StorageTypeIsDisk(uint32_t code) { return code == 3 || code == 4 || code == 8 || code == 9; }

std::vector<uint8_t> HostSnapshotBuild(std::span<const uint8_t> old, const HostSample& sample) {
  // Processor entries run past the file's 552 bytes; they are built whole and cut at the end.
  const size_t processors = sample.processorIndexes.size();
  const size_t full = std::max<size_t>(
      kHostSnapshotBytes, sizeof(HostSnapshotHead) + processors * sizeof(HostSnapshotProcessor));
  std::vector<uint8_t> bytes =
      OldOver(old.first(std::min<size_t>(old.size(), kHostSnapshotBytes)), full);
  for (size_t at : {0u, 8u, 16u, 32u, 40u}) CurrentToPrevious(bytes, at);
  for (size_t at = sizeof(HostSnapshotHead); at + 8 <= kHostSnapshotBytes; at += 8) {
    CurrentToPrevious(bytes, at);
  }
  PutU32(bytes, offsetof(HostSnapshotHead, time), sample.time);
  PutU32(bytes, offsetof(HostSnapshotHead, users), sample.users);
  PutU32(bytes, offsetof(HostSnapshotHead, processes), sample.processes);
  PutU32(bytes, offsetof(HostSnapshotHead, memorySizeCode), sample.memorySizeCode);
  PutU32(bytes, offsetof(HostSnapshotHead, processorCount), static_cast<uint32_t>(processors));
  PutU32(bytes, offsetof(HostSnapshotHead, reserved1), 0);
  PutU32(bytes, offsetof(HostSnapshotHead, reserved2), 0);
  for (size_t i = 0; i < processors; ++i) {
    const size_t at = sizeof(HostSnapshotHead) + i * sizeof(HostSnapshotProcessor);
    PutU32(bytes, at + offsetof(HostSnapshotProcessor, index), sample.processorIndexes[i]);
    PutU32(bytes, at + offsetof(HostSnapshotProcessor, load), sample.processorLoads[i]);
  }
  bytes.resize(kHostSnapshotBytes);
  return bytes;
}

std::vector<uint8_t> HostHistoryRecordBuild(const HostSample& sample) {
  const auto n = static_cast<uint32_t>(sample.processorIndexes.size());
  std::vector<uint8_t> bytes;
  bytes.reserve(28 + 8 * n);
  for (uint32_t v :
       {28 + 8 * n, sample.time, sample.users, sample.processes, sample.memorySizeCode, 0u, 0u}) {
    Append(bytes, v);
  }
  for (uint32_t index : sample.processorIndexes) Append(bytes, index);
  for (uint32_t load : sample.processorLoads) Append(bytes, load);
  return bytes;
}

std::vector<uint8_t> StorageSnapshotBuild(std::span<const uint8_t> old,
                                          const StorageSample& sample) {
  const size_t n = sample.disks.size();
  const size_t fixed = sizeof(StorageSnapshotHead) + 20 * n;
  // A disk count read from a damaged file is never used as a length: only compared.
  const bool sameDisks = old.size() >= 4 && U32At(old, 0) == n;
  std::vector<uint8_t> bytes =
      sameDisks ? OldOver(old.first(std::min(old.size(), fixed)), fixed) : OldOver({}, fixed);
  if (sameDisks) {
    for (size_t at : {8u, 16u, 24u}) CurrentToPrevious(bytes, at);
    for (size_t k = 0; k < n; ++k)
      CurrentToPrevious(bytes, sizeof(StorageSnapshotHead) + 12 * n + 8 * k);
  }
  AppendDescriptions(bytes, sample.disks,
                     kStorageSnapshotMaxBytes - std::min<size_t>(fixed, kStorageSnapshotMaxBytes));
  PutU32(bytes, offsetof(StorageSnapshotHead, diskCount), static_cast<uint32_t>(n));
  PutU32(bytes, offsetof(StorageSnapshotHead, length), static_cast<uint32_t>(bytes.size()));
  PutU32(bytes, offsetof(StorageSnapshotHead, time), sample.time);
  PutU32(bytes, offsetof(StorageSnapshotHead, ramUsed), sample.ramUsed);
  PutU32(bytes, offsetof(StorageSnapshotHead, reserved), 0);
  for (size_t k = 0; k < n; ++k) {
    const StorageDisk& d = sample.disks[k];
    const size_t at = sizeof(StorageSnapshotHead) + 12 * k;
    PutU32(bytes, at, d.typeCode);
    PutU32(bytes, at + 4, d.allocationUnit);
    PutU32(bytes, at + 8, d.size);
    PutU32(bytes, sizeof(StorageSnapshotHead) + 12 * n + 8 * k + 4, d.used);
  }
  return bytes;
}

std::vector<uint8_t> StorageHistoryRecordBuild(const StorageSample& sample) {
  const auto n = static_cast<uint32_t>(sample.disks.size());
  std::vector<uint8_t> bytes;
  bytes.reserve(20 + 16 * n + DescriptionsLength(sample.disks));
  for (uint32_t v : {0u, sample.time, n, sample.ramUsed, 0u}) Append(bytes, v);
  for (const StorageDisk& d : sample.disks) {
    for (uint32_t v : {d.typeCode, d.allocationUnit, d.size, d.used}) Append(bytes, v);
  }
  AppendDescriptions(bytes, sample.disks, DescriptionsLength(sample.disks));
  PutU32(bytes, 0, static_cast<uint32_t>(bytes.size()));
  return bytes;
}

}  // namespace kestrin
