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
#include "engine/snmp/snmp_layer.h"
#include "engine/snmp/snmp_slot.h"

namespace kestrin {
namespace {

// The search's tables: one device is queried at a time, under DataLock.
HostResourceTables searchTables;

constexpr uint8_t kDiskSizeUnit1000 = 2;

}  // namespace

HostPoll::HostPoll(DeviceEntry& polled, std::string_view community, uint32_t slot,
                   const char* function, Clock::time_point searchDeadline)
    : device(polled), community_(community), slot_(slot), function_(function) {
  budget_.requestsLeft = kHostPollRequestBudget;
  budget_.deadline = Clock::now() + std::chrono::milliseconds(SnmpScaledMs(kHostPollTimeBudgetMs));
  if (searchDeadline < budget_.deadline) {
    budget_.deadline = searchDeadline;
    searchBound_ = true;
  }
  budget_.stopRequested = slot == kSnmpSharedSlot ? SearchStopRequested : EngineIsStopping;
  device.snmpRequest.budget = &budget_;
}

// The exchanges ran on this thread and are over: nothing reads the budget any more.
HostPoll::~HostPoll() { device.snmpRequest.budget = nullptr; }

int HostPoll::Ask(uint32_t code, const char* oid, uint32_t pduType) {
  SnmpExchange exchange;
  exchange.target = {&device.snmpRequest, device.addressText, nullptr};
  exchange.community = community_;
  exchange.oidText = oid;
  exchange.pduType = pduType;
  exchange.waitMs = pduType == kSnmpPduGet ? kSnmpAnswerWaitMs : kSnmpWalkWaitMs;
  if (device.snmpTimeout != 0) exchange.timeoutCs = device.snmpTimeout;
  const SnmpRowHandler row = [&](const platform::SnmpVarBind& varbind) {
    return HostResourceParse(code, device, varbind);
  };
  const SnmpExchangeResult ended = slot_ == kSnmpSharedSlot
                                       ? SnmpSharedExchange(exchange, row)
                                       : SnmpSlotExchange(slot_, exchange, row);
  if (ended.end == SnmpExchangeEnd::kNotMovingOn && !notMovingOnLogged_) {
    notMovingOnLogged_ = true;
    SnmpLogNotMovingOn(function_, code, device.addressText, oid);
  }
  const uint32_t cause = SnmpStepCause(ended);
  return cause == 0 ? 0 : HostPollStepError(code, static_cast<int>(cause));
}

void HostPoll::LogEnd(int result) const {
  if (searchBound_ && budget_.spent.load() == kBudgetTime) return;
  SnmpLogPollEnd(function_, device.addressText, budget_.spent.load(), kHostPollRequestBudget,
                 kHostPollTimeBudgetMs, static_cast<uint32_t>(result));
}

int HostPollProcessors(HostPoll& poll) {
  if (int rc = poll.Ask(kHostQueryUsers, kOidHrSystemNumUsers, kSnmpPduGet)) return rc;
  if (int rc = poll.Ask(kHostQueryProcesses, kOidHrSystemProcesses, kSnmpPduGet)) return rc;
  if (int rc = poll.Ask(kHostQueryMemory, kOidHrMemorySize, kSnmpPduGet)) return rc;
  poll.device.sizeCodes[0] = MemorySizeCode(poll.device.memoryMb);
  return poll.Ask(kHostQueryProcessorLoad, kOidHrProcessorLoad, kSnmpPduWalk);
}

namespace {

// The five storage columns of every stored index, in order; the first failure ends the loop.
int HostPollStorageColumns(HostPoll& poll) {
  const HostResourceTables* tables = poll.device.hostTables;
  if (tables == nullptr) return 0;
  const uint32_t entries = std::min<uint32_t>(poll.device.storageRows, kHostStorageRows);
  for (uint32_t i = 0; i < entries; ++i) {
    for (uint32_t code = kHostQueryStorageType; code <= kHostQueryStorageUsed; ++code) {
      char oid[48];
      std::snprintf(oid, sizeof oid, "%s.%u", kOidHrStorageColumns[code - kHostQueryStorageIndex],
                    tables->storageIndexes[i]);
      if (int rc = poll.Ask(code, oid, kSnmpPduGet)) return rc;
    }
  }
  return 0;
}

// Whether the request that failed with `error` was refused by the agent (an error status).
bool RefusedByTheAgent(int error) {
  return error > 0 && static_cast<uint32_t>((error - 1) % 4 + 1) == kStepErrorStatus;
}

}  // namespace

int HostPollStorage(HostPoll& poll, HostSummary& summary, bool& summed) {
  summed = false;
  if (int rc = poll.Ask(kHostQueryStorageIndex, kOidHrStorageColumns[0], kSnmpPduWalk)) return rc;
  const int rc = HostPollStorageColumns(poll);
  if (poll.EndedEarly() || (rc != 0 && !RefusedByTheAgent(rc))) return rc;
  HostResourceSummarize(poll.device, summary);
  summed = true;
  return rc;
}

int HostResourceQuery(std::string_view community, DeviceEntry& device,
                      HostPoll::Clock::time_point searchDeadline) {
  HostResourceTablesClear(searchTables);
  device.hostTables = &searchTables;
  device.sizeUnit = EngineSettings.diskSizeUnit == kDiskSizeUnit1000 ? 1000 : 1024;
  device.memoryMb = 0;
  device.processorRows = 0;
  device.storageRows = 0;
  device.selectionMarks[kSelectHostAnswered] = 0;

  HostPoll poll(device, community, kSnmpSharedSlot, "HostResourceQuery", searchDeadline);
  int rc = HostPollProcessors(poll);
  if (rc == 0) {
    HostProcessorAlerts(device);
    HostSummary summary;
    bool summed = false;
    rc = HostPollStorage(poll, summary, summed);
    if (summed) device.selectionMarks[kSelectHostAnswered] = 1;
  }
  poll.LogEnd(rc);
  // The tables serve the next device; nothing may reach them through this one any more.
  device.hostTables = nullptr;
  return rc;
}

int HostResourceScan() {
  return SnmpPolledDevicesEach(
      "HostResourceScan", "host-resource",
      [](DeviceEntry& device, std::string_view community, HostPoll::Clock::time_point deadline) {
        HostResourceQuery(community, device, deadline);
      });
}

}  // namespace kestrin
