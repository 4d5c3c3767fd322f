#pragma once
// The types every part of the engine's SNMP layer shares: what a request is sent for, what a
// response handler receives and what a session callback receives.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/core/snmp_request_state.h"
#include "platform/snmp/snmp_session.h"
#include "platform/snmp/snmp_types.h"
#include "platform/stop_event.h"

namespace kestrin {

// PDU types the engine sends.
inline constexpr uint32_t kSnmpPduGet = 160;
inline constexpr uint32_t kSnmpPduGetNext = 161;
// A walk of a column: GETBULK (165) to a v2c agent, GETNEXT to a v1 agent. Its answers reach the
// handler one row at a time, as a GETNEXT walk's do, whatever went on the wire.
inline constexpr uint32_t kSnmpPduWalk = 165;

// A GETBULK answer is kept within one Ethernet frame, so that no agent has to fragment or cut it;
// the rows a request asks for follow from the size of the rows of the answer before.
inline constexpr size_t kSnmpBulkAnswerBytes = 1400;
inline constexpr int32_t kSnmpBulkMaxRepetitions = 100;
// No walk reads more rows than the largest table of the engine holds: an agent whose column never
// ends cannot keep a poll going.
inline constexpr uint32_t kSnmpWalkRowLimit = 87381;

// Time-out of a request, in hundredths of a second, and its retries, unless a caller gives its
// own (the switch sweep uses each hub's).
inline constexpr uint16_t kSnmpRequestTimeoutCs = 500;
inline constexpr uint16_t kSnmpRequestRetries = 0;

// The waits of the polling threads, in milliseconds. A poll's wait limits the silence of the
// agent, the time since its last answer, so a long walk that keeps answering is never cut.
inline constexpr uint32_t kSnmpAnswerWaitMs = 6000;
inline constexpr uint32_t kSnmpWalkWaitMs = 18000;
inline constexpr uint32_t kSnmpSlotWaitMs = 10000;
inline constexpr uint32_t kSnmpSwitchSweepWaitMs = 60000;
inline constexpr uint32_t kSnmpDeviceSweepWaitMs = 24000;

// Results of the waits.
inline constexpr uint32_t kSnmpWaitSignalled = 0;
inline constexpr uint32_t kSnmpWaitTimedOut = 1;
inline constexpr uint32_t kSnmpWaitFailed = 2;  // no event: the session is not open

// The step of a sender that failed (0 when the request went out).
enum SnmpSendStep : int {
  kSnmpSent = 0,
  kSnmpStepDestination = 4,  // the record's address text is no IPv4 address
  kSnmpStepTimeout = 5,
  kSnmpStepRetry = 6,
  kSnmpStepContext = 7,  // the community does not fit a message
  kSnmpStepVarbindList = 8,
  kSnmpStepOid = 9,  // the OID text does not convert
  kSnmpStepVarbind = 10,
  kSnmpStepSend = 11,  // no session, or the socket refused the datagram
  kSnmpStepPdu = 12,   // the request does not fit a datagram
};

// The error number a session callback gets when a request got no answer: the transport's
// time-out, a three-digit number as the callbacks' log lines write it.
inline constexpr uint32_t kSnmpErrorNoAnswer = 108;

// The bound of one poll of a record: the requests it may still send and the time by which it
// ends, and a stop the engine may ask for meanwhile. The request layer counts every request sent
// for the record (first requests, continuations, tries with fewer rows) under the session's lock
// and ends a walk that finds the budget spent; the poll checks it before each first request.
struct SnmpPollBudget {
  std::atomic<uint32_t> requestsLeft{0};
  std::chrono::steady_clock::time_point deadline;
  bool (*stopRequested)() = nullptr;  // none: no stop is checked
  std::atomic<uint8_t> spent{0};      // SnmpBudgetSpent: why the poll ended early
};

enum SnmpBudgetSpent : uint8_t {
  kBudgetLeft = 0,
  kBudgetRequests = 1,  // every request of the poll was sent
  kBudgetTime = 2,      // the poll's time ran out
  kBudgetStopped = 3,   // the engine or the search was stopped
};

// Counts one request against the budget: false (and the budget marked spent) when none is left.
// Takes no lock of its own: the request layer calls it under the session's.
bool SnmpBudgetTake(SnmpPollBudget& budget);
// Whether the budget is spent, without taking a request (marks it so when its time is up or a
// stop came).
bool SnmpBudgetSpentNow(SnmpPollBudget& budget);

// What a request is sent for: the record's state and its address text ("%d.%d.%d.%d").
// failureMark, when set, is a byte the layer clears when the request fails (the device sweep's
// SNMP-probe sent mark).
struct SnmpTarget {
  SnmpRequestState* request = nullptr;
  const char* ipText = nullptr;
  uint8_t* failureMark = nullptr;
};

// One answer, as a response handler receives it. agent and community are the request's own (the
// answer matched them); a walk continues there.
struct SnmpAnswer {
  uint32_t requestId = 0;
  SnmpRequestState* request = nullptr;  // the record the request was sent for
  platform::SnmpEndpoint agent;
  std::string_view community;
  const platform::SnmpPdu* pdu = nullptr;
  platform::StopEvent* event = nullptr;  // the session's completion event
  uint32_t slot = 0;                     // the slot whose session answered, or kSnmpSharedSlot
};

inline constexpr uint32_t kSnmpSharedSlot = 0xFFFFFFFFu;

// A poll's response handler (its dispatcher). Runs on the reactor thread under the session's
// lock.
using SnmpResponseHandler = void (*)(const SnmpAnswer& answer);

// What a session callback gets for each request: its answer (error 0) or the error that ended it.
struct SnmpCallbackArgs {
  uint32_t error = 0;  // 0: an answer; else kSnmpErrorNoAnswer
  uint32_t requestId = 0;
  SnmpRequestState* request = nullptr;
  uint8_t* failureMark = nullptr;
  platform::SnmpEndpoint agent;
  size_t communityLength = 0;  // for the masked form in the log
  const SnmpAnswer* answer = nullptr;
  bool walkEnded = false;  // the answer ends a walk: endOfMibView, or v1 noSuchName on a next
  // The answer ends a walk as the agent's error: its OID was not greater than the one before.
  bool walkNotMovingOn = false;
  platform::StopEvent* event = nullptr;
  SnmpResponseHandler handler = nullptr;
};

using SnmpSessionCallback = int (*)(const SnmpCallbackArgs& args);

}  // namespace kestrin
