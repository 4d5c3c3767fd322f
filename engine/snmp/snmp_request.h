#pragma once
// The types every part of the engine's SNMP layer shares: what a request is sent for, what a
// response handler receives and what a session callback receives.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

#include "engine/core/snmp_request_state.h"
#include "platform/snmp/snmp_session.h"
#include "platform/snmp/snmp_types.h"
#include "platform/stop_event.h"

namespace kestrin {

// PDU types the engine sends.
inline constexpr uint32_t kSnmpPduGet = 160;
inline constexpr uint32_t kSnmpPduGetNext = 161;
// A walk of a column (an exchange only): GETBULK (165) to a v2c agent, GETNEXT to a v1 agent or
// one that does not answer GETBULK. Its rows reach the row handler one at a time, whatever went on
// the wire.
inline constexpr uint32_t kSnmpPduWalk = 165;

// A GETBULK answer is kept within one Ethernet frame, so that no agent has to fragment or cut it;
// the rows a request asks for follow from the size of the rows of the answer before.
inline constexpr size_t kSnmpBulkAnswerBytes = 1400;
inline constexpr int32_t kSnmpBulkMaxRepetitions = 100;
// No walk reads more rows than the largest table of the engine holds: an agent whose column never
// ends cannot keep a poll going.
inline constexpr uint32_t kSnmpWalkRowLimit = 87381;

// Time-out of a request, in hundredths of a second, and the retries of a request sent with
// SnmpDeviceRequest, unless a caller gives its own (the sweeps use each record's).
inline constexpr uint16_t kSnmpRequestTimeoutCs = 500;
inline constexpr uint16_t kSnmpRequestRetries = 0;
// An exchange waits a request's time-out and this much more before it gives up on it.
inline constexpr uint32_t kSnmpTriesMarginMs = 1000;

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
// for the record (each request of a walk, each try with fewer rows) under the session's lock and
// ends an exchange that finds the budget spent; its waits look at it every 200 ms.
//
// Whether the agent is still there belongs to the poll too: a request left unanswered through its
// time-out is asked once more, and once two requests in a row went unanswered the agent is taken
// to be gone and the poll ends.
struct SnmpPollBudget {
  std::atomic<uint32_t> requestsLeft{0};
  std::chrono::steady_clock::time_point deadline;
  bool (*stopRequested)() = nullptr;  // none: no stop is checked
  std::atomic<uint8_t> spent{0};      // SnmpBudgetSpent: why the poll ended early
  std::atomic<uint8_t> unansweredInARow{0};
};

enum SnmpBudgetSpent : uint8_t {
  kBudgetLeft = 0,
  kBudgetRequests = 1,  // every request of the poll was sent
  kBudgetTime = 2,      // the poll's time ran out
  kBudgetStopped = 3,   // the engine or the search was stopped
  kBudgetSilent = 4,    // two requests in a row went unanswered: the agent is gone
};

// Unanswered requests in a row after which the agent is taken to be gone.
inline constexpr uint8_t kSnmpUnansweredAgentGone = 2;

// Counts one request against the budget: false (and the budget marked spent) when none is left,
// its time is up or a stop came.
// Takes no lock of its own: the request layer calls it under the session's.
bool SnmpBudgetTake(SnmpPollBudget& budget);
// Whether the budget is spent, without taking a request (marks it so when its time is up or a
// stop came). Requests all taken mark it only once one more is asked for, so that a wait for the
// last one's answer goes on.
bool SnmpBudgetSpentNow(SnmpPollBudget& budget);

// What a request is sent for: the record's state and its address text ("%d.%d.%d.%d").
// failureMark, when set, is a byte the layer clears when the request fails (the device sweep's
// SNMP-probe sent mark).
struct SnmpTarget {
  SnmpRequestState* request = nullptr;
  const char* ipText = nullptr;
  uint8_t* failureMark = nullptr;
};

// One answer to a request sent with Send, as a response handler receives it.
struct SnmpAnswer {
  uint32_t requestId = 0;
  SnmpRequestState* request = nullptr;  // the record the request was sent for
  const platform::SnmpPdu* pdu = nullptr;
  platform::StopEvent* event = nullptr;  // the session's completion event
};

// The slot number that stands for the shared session where a poll runs on either.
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
  platform::StopEvent* event = nullptr;
  SnmpResponseHandler handler = nullptr;
};

using SnmpSessionCallback = int (*)(const SnmpCallbackArgs& args);

// An exchange: one GET or GETNEXT, or the walk of a column, asked and waited for by the polling
// thread, whose rows reach a row handler on that thread. The record's poll budget bounds it.
struct SnmpExchange {
  SnmpTarget target;
  std::string_view community;
  std::string_view oidText;
  uint32_t pduType = kSnmpPduGet;       // kSnmpPduGet, kSnmpPduGetNext or kSnmpPduWalk
  uint32_t waitMs = kSnmpAnswerWaitMs;  // the most silence of the session before giving up
  // Each request's time-out (hundredths of a second), the longest one asking of it waits, its
  // tries going out within it as the agent's answer times say (snmp_resend.h): the poll's setting
  // for the record. The wait is never shorter than a request's time-out.
  uint16_t timeoutCs = kSnmpRequestTimeoutCs;
  // A walk of a column whose rows the caller can count (one per interface): no request asks for
  // more rows than are still to come and the one past them. 0: not known.
  uint32_t rowsExpected = 0;
};

// Takes a row: true to go on with the walk (the row lay in the column and was kept), false to end
// it there. A GET's or a GETNEXT's one row is handed the same way.
using SnmpRowHandler = std::function<bool(const platform::SnmpVarBind& row)>;

// How an exchange ended. The record's state says the same in the engine's older terms.
enum class SnmpExchangeEnd : uint8_t {
  kDone,         // answered; a walk reached the end of its column or of the agent's MIB
  kRowLimit,     // a walk read kSnmpWalkRowLimit rows
  kNotMovingOn,  // a walk's answer named an OID not past the one before: the agent's error
  kErrorStatus,  // the agent answered with an error status (a GET also with an exception)
  kNoAnswer,     // two requests in a row went unanswered through their time-out: the agent is
                 // gone (the session callback logged each)
  kNotSent,      // a request could not be built or sent: sendStep says where
  kWaitRanOut,   // the session was silent for the whole wait: the request was cancelled
  kBudgetSpent,  // the record's poll used up its budget, or a stop came
};

struct SnmpExchangeResult {
  SnmpExchangeEnd end = SnmpExchangeEnd::kDone;
  uint32_t rows = 0;  // a walk: the rows the handler kept; a GET or GETNEXT: 1 once answered
  // The OID of the last of them: where a walk stopped, whatever ended it (a failed walk read
  // every row up to it and none past it); empty before the first.
  platform::SnmpOid lastRow;
  int sendStep = 0;  // kNotSent: the SnmpSendStep that failed
};

// Why a poll's step failed, added to the step's base in the poll's result (hubs and hosts alike).
inline constexpr uint32_t kStepWaitFailed = 1;   // the wait failed or ran out, or the poll ended
inline constexpr uint32_t kStepNotSent = 2;      // the request was not sent
inline constexpr uint32_t kStepErrorStatus = 3;  // an error status or an unusable answer
inline constexpr uint32_t kStepNoAnswer = 4;     // no answer within the time-out and retries

// A step's cause by how its exchange ended: 0 when it went through. A walk cut by the row limit,
// or ended by an answer that did not move on (the agent's error, which its poll logs), went
// through with the rows it read; a request that failed at the send itself counts as a wait that
// ran out, the cause a waiter would have seen; an exchange the poll's end cut short, as a wait.
uint32_t SnmpStepCause(const SnmpExchangeResult& result);

}  // namespace kestrin
