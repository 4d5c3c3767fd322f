#pragma once
// The host-resource poll of a search: every device with the SNMP poll mark is asked, one request
// at a time on the shared session, for its users, processes, memory size, processor loads and
// storage entries (host_resource_parsers.h), from which its DeviceEntry gets the CPU, memory and
// disk figures, the size codes, the disk totals and the alert bits against its thresholds.
//
// Runs on the search thread under DataLock; every request is an exchange, asked and answered on
// that thread, whose rows the parsers store into the device and the search's tables.

#include <chrono>
#include <cstdint>
#include <string_view>

#include "engine/core/device_table.h"
#include "engine/device_poll/host_resource_summary.h"
#include "engine/snmp/snmp_request.h"

namespace kestrin {

// The bound of one host's poll, a search's query or a monitor's sample: the requests it may send
// (a full poll in GETNEXT, with 200 processors and 100 storage entries, takes some 800) and the
// time it may take. A column that never ends, or an agent that answers every row slowly, cannot
// hold the search or the monitor past it.
inline constexpr uint32_t kHostPollRequestBudget = 2000;
inline constexpr uint32_t kHostPollTimeBudgetMs = 120000;

// One host's poll: where its requests go (the shared session, slot kSnmpSharedSlot, or a
// monitor's slot session) and its bound, which also ends it at a stop (the engine's; in a search
// also the search's cancel) and once its agent stopped answering. In a search, the end of the
// search's device-poll time (device_poll_budget.h) ends it too. The device's requests count
// against it from here until it goes. Not for copying.
class HostPoll {
 public:
  using Clock = std::chrono::steady_clock;

  // `function` names the poll in the log; `searchDeadline` is where the search's device polls end.
  HostPoll(DeviceEntry& device, std::string_view community, uint32_t slot, const char* function,
           Clock::time_point searchDeadline = Clock::time_point::max());
  ~HostPoll();
  HostPoll(const HostPoll&) = delete;
  HostPoll& operator=(const HostPoll&) = delete;

  // Asks one object or walks one column of the query `code`, each row to its parser: 0, or the
  // error 4 x (code - 1) + cause (HostPollStepError). A walk that an answer not moving on ended
  // keeps the rows it read, as a hub's does, and is logged once.
  int Ask(uint32_t code, const char* oid, uint32_t pduType);
  // Whether its limit, a silent agent or a stop ended the poll before its last request.
  bool EndedEarly() const { return budget_.spent.load() != kBudgetLeft; }
  // Logs how the poll ended, when it ended early, but for the end of the search's device-poll
  // time, whose line the search writes; `result` goes with the line.
  void LogEnd(int result) const;

  DeviceEntry& device;

 private:
  std::string_view community_;
  uint32_t slot_;
  const char* function_;
  SnmpPollBudget budget_;
  bool searchBound_ = false;  // the search's deadline came before the poll's own
  bool notMovingOnLogged_ = false;
};

// The error of the first failing request: 4 x (query code - 1) + cause, cause 1 the wait failed
// or ran out, 2 not sent, 3 error status, 4 no answer.
inline constexpr int HostPollStepError(uint32_t code, int cause) {
  return static_cast<int>(4 * (code - 1)) + cause;
}

// Steps 1 to 4: users, processes, memory size (and its size code), the processor walk. 0, or
// the error of the first failing request.
int HostPollProcessors(HostPoll& poll);

// Step 5, the walk of the storage indexes, then the five storage columns of every stored index in
// order, then the summary over the entries (host_resource_summary.h): 0, or the error of the
// first failing request. The summary is made, and `summed` set, when the entries were read to
// their end or to a column the agent refused (its error status ends the loop, and what was read
// stands). Entries that a stop, the poll's limit or a silent agent left unread are no answer:
// they would count as no disk, so that the host would show half its disks and its storage alert
// be judged on them; such a poll sums up nothing, and the device's disk fields stay as they were.
int HostPollStorage(HostPoll& poll, HostSummary& summary, bool& summed);

// Polls every marked device of the table until the search is aborted or its device-poll time is
// spent. 0, or 1 when the shared session cannot be opened (nothing is sent).
int HostResourceScan();

// One device: prepares the search's tables, runs the sequence (ended by `searchDeadline` at the
// latest), judges the alerts and, once the storage entries were summed up (HostPollStorage),
// marks the device answered. 0, or the error of the first failing request.
int HostResourceQuery(
    std::string_view community, DeviceEntry& device,
    HostPoll::Clock::time_point searchDeadline = HostPoll::Clock::time_point::max());

}  // namespace kestrin
