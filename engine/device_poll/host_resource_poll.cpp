#include "engine/device_poll/host_resource_poll.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>

#include "engine/core/settings.h"
#include "engine/core/state.h"
#include "engine/device_poll/device_sysdescr.h"
#include "engine/device_poll/host_resource_parsers.h"
#include "engine/device_poll/host_resource_summary.h"
#include "engine/device_poll/host_resource_tables.h"
#include "engine/snmp/shared_session.h"
#include "engine/snmp/snmp_callbacks.h"
#include "engine/snmp/snmp_slot.h"

namespace kestrin {
namespace {

// The search's tables: one device is queried at a time, under DataLock.
HostResourceTables searchTables;

constexpr uint8_t kDiskSizeUnit1000 = 2;

// Asks one object or walks one column, each row to the parser of `code`, and judges the
// exchange: 0 success, else the cause.
int Ask(const HostPollTarget& t, uint32_t code, const char* oid, uint32_t pduType) {
  DeviceEntry& device = *t.device;
  // Only a stop bounds the exchange: a monitor's sample ends at its next request or within a wait
  // once the engine stops, a search's poll also once the search is cancelled.
  SnmpPollBudget stopOnly;
  stopOnly.requestsLeft = UINT32_MAX;
  stopOnly.deadline = std::chrono::steady_clock::time_point::max();
  stopOnly.stopRequested = t.slot == kSnmpSharedSlot ? SearchStopRequested : EngineIsStopping;
  device.snmpRequest.budget = &stopOnly;
  SnmpExchange exchange;
  exchange.target = {&device.snmpRequest, device.addressText, nullptr};
  exchange.community = t.community;
  exchange.oidText = oid;
  exchange.pduType = pduType;
  exchange.waitMs = pduType == kSnmpPduGet ? kSnmpAnswerWaitMs : kSnmpWalkWaitMs;
  const SnmpRowHandler row = [&](const platform::SnmpVarBind& varbind) {
    return HostResourceParse(code, device, varbind) == HostParseOutcome::kContinueWalk;
  };
  const SnmpExchangeResult result = t.slot == kSnmpSharedSlot
                                        ? SnmpSharedExchange(exchange, row)
                                        : SnmpSlotExchange(t.slot, exchange, row);
  device.snmpRequest.budget = nullptr;
  if (result.end == SnmpExchangeEnd::kWaitRanOut || result.end == SnmpExchangeEnd::kBudgetSpent) {
    return 1;
  }
  return SnmpRequestFailureCause(device.snmpRequest.state);
}

int AskStep(const HostPollTarget& t, uint32_t code, const char* oid, uint32_t pduType) {
  const int cause = Ask(t, code, oid, pduType);
  return cause == 0 ? 0 : HostPollStepError(code, cause);
}

}  // namespace

int HostPollProcessors(const HostPollTarget& t) {
  if (int rc = AskStep(t, kHostQueryUsers, kOidHrSystemNumUsers, kSnmpPduGet)) return rc;
  if (int rc = AskStep(t, kHostQueryProcesses, kOidHrSystemProcesses, kSnmpPduGet)) return rc;
  if (int rc = AskStep(t, kHostQueryMemory, kOidHrMemorySize, kSnmpPduGet)) return rc;
  t.device->sizeCodes[0] = MemorySizeCode(t.device->memoryMb);
  return AskStep(t, kHostQueryProcessorLoad, kOidHrProcessorLoad, kSnmpPduWalk);
}

int HostPollStorageIndexes(const HostPollTarget& t) {
  return AskStep(t, kHostQueryStorageIndex, kOidHrStorageColumns[0], kSnmpPduWalk);
}

int HostPollStorageColumns(const HostPollTarget& t) {
  const HostResourceTables* tables = t.device->hostTables;
  if (tables == nullptr) return 0;
  const uint32_t entries = std::min<uint32_t>(t.device->storageRows, kHostStorageRows);
  for (uint32_t i = 0; i < entries; ++i) {
    for (uint32_t code = kHostQueryStorageType; code <= kHostQueryStorageUsed; ++code) {
      char oid[48];
      std::snprintf(oid, sizeof oid, "%s.%u", kOidHrStorageColumns[code - kHostQueryStorageIndex],
                    tables->storageIndexes[i]);
      if (int rc = AskStep(t, code, oid, kSnmpPduGet)) return rc;
    }
  }
  return 0;
}

int HostResourceQuery(std::string_view community, DeviceEntry& device) {
  HostResourceTablesClear(searchTables);
  device.hostTables = &searchTables;
  device.sizeUnit = EngineSettings.diskSizeUnit == kDiskSizeUnit1000 ? 1000 : 1024;
  device.memoryMb = 0;
  device.processorRows = 0;
  device.storageRows = 0;
  device.selectionMarks[kSelectHostAnswered] = 0;

  const HostPollTarget target{&device, community, kSnmpSharedSlot};
  int rc = HostPollProcessors(target);
  if (rc == 0) {
    HostProcessorAlerts(device);
    rc = HostPollStorageIndexes(target);
    if (rc == 0) {
      // A failure among the columns still leaves the entries read so far to be summed up.
      rc = HostPollStorageColumns(target);
      HostSummary summary;
      HostResourceSummarize(device, summary);
      device.selectionMarks[kSelectHostAnswered] = 1;
    }
  }
  // The tables serve the next device; nothing may reach them through this one any more.
  device.hostTables = nullptr;
  return rc;
}

int HostResourceScan() {
  if (SnmpSessionOpen(SnmpApiCallback6) != 0) {
    SnmpSessionClose();
    return 1;
  }
  SnmpSharedSession.lastRequestId = 1000;
  for (int i = 0; i < DeviceCount && SearchAbort.load() == 0; ++i) {
    DeviceEntry& device = DeviceTable[static_cast<size_t>(i)];
    if (device.selectionMarks[kSelectSnmpPoll] == 0) continue;
    HostResourceQuery(DeviceCommunity(device), device);
  }
  SnmpSessionClose();
  return 0;
}

}  // namespace kestrin
