#include "engine/device_poll/host_resource_sample.h"

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "common/file_query.h"
#include "common/host_resource_files.h"
#include "common/record_file.h"
#include "common/settings_files.h"
#include "common/stored_data.h"
#include "engine/core/folders.h"
#include "engine/device_poll/device_sysdescr.h"
#include "engine/device_poll/host_resource_poll.h"
#include "engine/device_poll/host_resource_summary.h"
#include "engine/device_poll/host_resource_tables.h"
#include "engine/snmp/snmp_callbacks.h"
#include "engine/snmp/snmp_slot.h"
#include "platform/file.h"

namespace kestrin {

int (*HostSampleClockRead)(StampRecordA* now) = StampNowA;

namespace {

// A per-device file of the host in the Devs folder.
std::u16string HostFilePath(const DeviceEntry& copy, std::string_view suffix) {
  unsigned char mac[6];
  std::memcpy(mac, copy.mac, sizeof mac);
  return SettingsFilePath(PathArg(Folders.devs), DeviceFileName(mac, suffix));
}

// The old file's first bytes, at most `capacity`; nothing when it cannot be read.
std::vector<uint8_t> OldFile(const std::u16string& path, uint32_t capacity) {
  std::vector<uint8_t> bytes(capacity);
  uint32_t got = 0;
  if (SettingsFileReadPrefix(PathArg(path), bytes.data(), capacity, &got, nullptr) != 0) got = 0;
  bytes.resize(got);
  return bytes;
}

void Replace(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  RecordFileWrite(PathArg(path), static_cast<uint32_t>(bytes.size()), kRecordReplace, bytes.data(),
                  nullptr);
}

void Append(const std::u16string& path, const std::vector<uint8_t>& bytes) {
  RecordFileWrite(PathArg(path), static_cast<uint32_t>(bytes.size()), kRecordAppendBytes,
                  bytes.data(), nullptr);
}

uint16_t U16At(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

void ProcessorFilesWrite(const DeviceEntry& copy, uint32_t time, int month) {
  const HostResourceTables& tables = *copy.hostTables;
  const uint32_t rows = std::min<uint32_t>(copy.processorRows, kHostProcessorRows);
  HostSample sample;
  sample.time = time;
  sample.users = U16At(copy.valueBlock + kHostValueUsers);
  sample.processes = U16At(copy.valueBlock + kHostValueProcesses);
  sample.memorySizeCode = copy.sizeCodes[0];
  sample.processorIndexes = {tables.processorIndexes, rows};
  sample.processorLoads = {tables.processorLoads, rows};
  const std::u16string snapshot = HostFilePath(copy, kHostSnapshotSuffix);
  Replace(snapshot, HostSnapshotBuild(OldFile(snapshot, kHostSnapshotBytes), sample));
  Append(HostFilePath(copy, HostHistorySuffix(month)), HostHistoryRecordBuild(sample));
}

void StorageFilesWrite(const DeviceEntry& copy, const HostSummary& summary, uint32_t time,
                       int month) {
  const HostResourceTables& tables = *copy.hostTables;
  std::vector<StorageDisk> disks;
  disks.reserve(summary.diskCount);
  for (uint32_t k = 0; k < summary.diskCount; ++k) {
    const uint32_t i = summary.diskEntries[k];
    disks.push_back({tables.typeCodes[i], tables.allocationUnits[i], tables.scaledSizes[i],
                     tables.scaledUsed[i], HostStorageDescription(tables, i)});
  }
  const StorageSample sample{time, summary.ramUsed, disks};
  const std::u16string snapshot = HostFilePath(copy, kStorageSnapshotSuffix);
  Replace(snapshot, StorageSnapshotBuild(OldFile(snapshot, kStorageSnapshotMaxBytes), sample));
  Append(HostFilePath(copy, StorageHistorySuffix(month)), StorageHistoryRecordBuild(sample));
}

// Each month's history starts empty: the next month's files go at every sample, once they hold
// that month of an earlier year. A file written since this month began holds this year's month:
// a clock set back (to an earlier month, or a machine started on a wrong date) must not empty it.
void NextMonthHistoriesDelete(const DeviceEntry& copy, int year, int month) {
  if (copy.mac[0] == 0 && copy.mac[1] == 0 && copy.mac[2] == 0 && copy.mac[3] == 0) return;
  const int next = month % 12 + 1;
  for (const std::u16string& file : {HostFilePath(copy, HostHistorySuffix(next)),
                                     HostFilePath(copy, StorageHistorySuffix(next))}) {
    std::string path;
    if (PathArg(file).ToUtf8(path) && FileWrittenBeforeMonth(PathArg(file), year, month)) {
      platform::FileDelete(path);
    }
  }
}

}  // namespace

int HostResourceSample(uint32_t slot, std::string_view community, DeviceEntry& copy) {
  StampRecordA now{};
  HostSampleClockRead(&now);
  const uint32_t time = StampToSecondsA(now.text, kStampBaseYear);
  const int month = now.month >= 1 && now.month <= 12 ? now.month : 1;
  const bool withFiles = copy.hostTables != nullptr && !Folders.devs.empty();

  HostPoll poll(copy, community, slot, "HostResourceSample");
  int rc = HostPollProcessors(poll);
  if (rc == 0) {
    HostProcessorAlerts(copy);
    if (withFiles) ProcessorFilesWrite(copy, time, month);
    // A sample cut short among the storage entries sums up nothing: the host's last storage
    // files stay as the last whole sample wrote them.
    HostSummary summary;
    bool summed = false;
    rc = HostPollStorage(poll, summary, summed);
    if (summed && withFiles && summary.diskCount > 0) StorageFilesWrite(copy, summary, time, month);
  }
  poll.LogEnd(rc);
  if (!Folders.devs.empty()) NextMonthHistoriesDelete(copy, now.year, month);
  return rc;
}

int SnmpApiCallback8(const SnmpCallbackArgs& args) {
  return SnmpPollCallback("SnmpApiCallback8", args);
}

int HostResourcePollSlot(uint32_t slot, DeviceEntry& copy) {
  if (slot >= kSnmpSlotCount) return 1;
  if (SnmpSlotOpen(slot, copy.snmpRequest, SnmpApiCallback8) != 0) {
    SnmpSlotClose(slot);
    return 1;
  }
  HostResourceSample(slot, DeviceCommunity(copy), copy);
  SnmpSlotClose(slot);
  return 0;
}

}  // namespace kestrin
