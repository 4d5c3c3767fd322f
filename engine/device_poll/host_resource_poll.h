#pragma once
// The host-resource poll of a search: every device with the SNMP poll mark is asked, one request
// at a time on the shared session, for its users, processes, memory size, processor loads and
// storage entries (host_resource_parsers.h), from which its DeviceEntry gets the CPU, memory and
// disk figures, the size codes, the disk totals and the alert bits against its thresholds.
//
// Runs on the search thread under DataLock; the answers are parsed on the SNMP reactor thread
// into the device and the search's tables, which the search thread reads only after its wait.

#include <cstdint>
#include <string_view>

#include "engine/core/device_table.h"
#include "engine/snmp/snmp_request.h"

namespace kestrin {

// Where the requests of one poll go: the shared session (slot kSnmpSharedSlot) or a monitor's
// slot session.
struct HostPollTarget {
  DeviceEntry* device = nullptr;
  std::string_view community;
  uint32_t slot = kSnmpSharedSlot;
};

// The error of the first failing request: 4 x (query code - 1) + cause, cause 1 the wait failed
// or ran out, 2 not sent, 3 error status, 4 no answer.
inline constexpr int HostPollStepError(uint32_t code, int cause) {
  return static_cast<int>(4 * (code - 1)) + cause;
}

// Steps 1 to 4: users, processes, memory size (and its size code), the processor walk. 0, or
// the error of the first failing request.
int HostPollProcessors(const HostPollTarget& target);
// Step 5, the walk of the storage indexes.
int HostPollStorageIndexes(const HostPollTarget& target);
// The five storage columns of every stored index, in order; the first failure ends the loop.
int HostPollStorageColumns(const HostPollTarget& target);

// Polls every marked device of the table until the search is aborted. 0, or 1 when the shared
// session cannot be opened (nothing is sent).
int HostResourceScan();

// One device: prepares the search's tables, runs the sequence, judges the alerts and, unless a
// request before the storage columns failed, runs the summary and marks the device answered.
// 0, or the error of the first failing request.
int HostResourceQuery(std::string_view community, DeviceEntry& device);

}  // namespace kestrin
