#pragma once
// The engine's shared SNMP session: one per poll (the sysDescr sweeps of hubs and devices, the
// hub poll, the printer and UPS polls, the host-resource poll of a search), opened at the
// poll's start and closed at its end. The polls run under DataLock, so one owns it at a time.
//
// A sweep's request (SnmpSweepRequest, or SnmpDeviceRequest) is asynchronous: its answer or its
// failure reaches the session callback on the reactor thread, which hands answers to the response
// handler (the sweep's); the sweeping thread waits on the completion event. Every poll asks by
// exchanges (SnmpSharedExchange), asked and waited for on the polling thread, whose row handler
// takes the answer's rows there.

#include <atomic>
#include <cstdint>
#include <string_view>

#include "engine/snmp/snmp_request.h"

namespace kestrin {

struct SnmpSharedSessionRecord {
  platform::StopEvent completionEvent;  // manual reset; made when the session opens
  std::atomic<SnmpResponseHandler> responseHandler{nullptr};
  std::atomic<uint32_t> lastRequestId{0};    // the polls that walk set it to 1000 after opening
  std::atomic<int32_t> outstandingCount{0};  // requests of a sysDescr sweep not yet answered
};

extern SnmpSharedSessionRecord SnmpSharedSession;

// Closes a session still open, puts every record of the engine's tables back to idle and opens
// the session with the callback and its completion event (set). 0; 1 when the session cannot be
// made, 3 when the event cannot (thread's last error set).
int SnmpSessionOpen(SnmpSessionCallback callback);

// Drops every request in flight (no callback comes for them), waits for a callback that runs,
// and clears the record.
void SnmpSessionClose();

// A GET or GETNEXT for a hub or a device, whose answer reaches the response handler: next id of
// the session into the record, state 2 once sent. Returns an SnmpSendStep; on failure the
// record's state is 1. The time-out is in hundredths of a second.
int SnmpDeviceRequest(const SnmpTarget& device, std::string_view community,
                      std::string_view oidText, uint32_t pduType,
                      uint16_t timeoutCs = kSnmpRequestTimeoutCs,
                      uint16_t retries = kSnmpRequestRetries);

// A sweep's GET of a hub's or a device's description, with the record's own time-out and
// retries, in the version its agent's profile speaks: an agent that leaves it unanswered is asked
// once more in the other version (v1 after v2c; v2c after v1, where the agent was taken to speak
// only v1 and may have been set otherwise since). Both questions end within the sweep's wait:
// where the record's tries in both versions would not, they are shared between them. As
// SnmpDeviceRequest otherwise.
int SnmpSweepRequest(const SnmpTarget& record, std::string_view community, std::string_view oidText,
                     uint16_t timeoutCs, uint16_t retries, uint32_t sweepWaitMs);

// The retries of each question of a sweep's request.
struct SnmpSweepTries {
  uint16_t firstRetries = 0;  // of the question in the profile's version
  uint16_t otherRetries = 0;  // of the question in the other
};
SnmpSweepTries SnmpSweepTriesFor(uint16_t timeoutCs, uint16_t retries, uint32_t sweepWaitMs);

// A GET, a GETNEXT or the walk of a column for a hub or a device, asked and waited for on the
// calling thread; each row goes to `row` there. A request that goes unanswered reaches the
// session callback as a failure. See SnmpExchangeResult for how it ends.
SnmpExchangeResult SnmpSharedExchange(const SnmpExchange& exchange, const SnmpRowHandler& row);

// Waits on the completion event for a request sent with SnmpDeviceRequest:
// kSnmpWaitSignalled, kSnmpWaitTimedOut, or kSnmpWaitFailed. The wait ends when the session has
// been silent (no request sent and no answer taken) for 6 s.
uint32_t SnmpWaitAnswer();
// The sweeps' waits, of their whole time: kSnmpSwitchSweepWaitMs, kSnmpDeviceSweepWaitMs.
uint32_t SnmpWaitShared(uint32_t ms);

// Takes the record out of its poll's budget, under the session's lock, before the budget goes.
void SnmpDetachBudget(SnmpRequestState& request);

}  // namespace kestrin
