#pragma once
// The request state that every record the engine polls over SNMP carries: a hub (SwitchEntry), a
// device (DeviceEntry) and a server monitor's copy of a device. The engine's tables embed one
// SnmpRequestState per record; the request layer writes it while it holds the session's lock (or,
// for an exchange, on the polling thread that asks), and the polling thread reads it after its
// wait.

#include <cstdint>

namespace kestrin {

enum SnmpRequestCode : uint32_t {
  kSnmpIdle = 0,            // set when a session or slot opens
  kSnmpNotSent = 1,         // building or sending the request failed
  kSnmpPending = 2,         // handed to the transport
  kSnmpTransportError = 3,  // no answer within the time-out and retries
  kSnmpReceiveFailed = 4,   // the answer could not be received
  kSnmpErrorStatus = 5,     // error status, or an unusable answer
  kSnmpAnswered = 7,        // answer accepted and handed to a parser
};

// Whether an agent answers GETBULK: not known until it answered one, refused two in a row (an
// error status), or left two unanswered that a GETNEXT of it was answered around.
enum SnmpBulkUse : uint8_t {
  kBulkUnknown = 0,
  kBulkUsable = 1,
  kBulkRefused = 2,  // walked with GETNEXT
};

// The kinds of request whose answers are timed apart: one row (a GET or a GETNEXT) and a GETBULK
// of many rows, which an agent may take far longer over.
enum SnmpAskKind : uint8_t {
  kAskOneRow = 0,
  kAskBulk = 1,
};
inline constexpr int kSnmpAskKinds = 2;

// How long one kind of the agent's answers takes, learnt as TCP learns a round trip, in
// microseconds: the smoothed time and its smoothed variation over the answers to requests sent
// once, and the doublings of the wait before a request goes again that answers after resends
// taught since (the wait stays backed off until an answer to a request sent once is timed).
// The rules that read and change it are in engine/snmp/snmp_resend.h.
struct SnmpAnswerTimes {
  uint32_t smoothedUs = 0;
  uint32_t variationUs = 0;
  uint8_t backoff = 0;
  bool timed = false;  // one answer of the kind was timed
};

// How big a GETBULK the agent takes and how long its answers take: what its answers taught. The
// rules that read and change it are in engine/snmp/snmp_pace.h.
struct SnmpPace {
  // The rows one request may ask so that the answer comes within the time-out; 0 until the
  // agent was found slow.
  uint16_t rowsInTime = 0;
  // The largest answer the agent sends, in bytes, as its tooBig answers taught it; 0 until one
  // came.
  uint16_t answerBytes = 0;
  // The last two answers that came at the first try with different numbers of rows: their rows
  // and the milliseconds each took. The line through them is the agent's time for any answer
  // and its time for each row.
  uint16_t seenRows[2] = {0, 0};
  uint32_t seenMs[2] = {0, 0};
  // The time its answers take, by SnmpAskKind.
  SnmpAnswerTimes times[kSnmpAskKinds];
};

// What the request layer learnt of a record's agent. A hub's lives as long as its registration:
// searches and sessions leave it, and a rebuild of the switch table keeps it while the hub is
// asked at the same address in the same read community; an answer that contradicts it changes it.
// A device's is learnt anew by each search's description sweep. Every request of the record
// starts from it, so that what an agent costs to learn (v1 only, no GETBULK, its size and its
// pace) is paid once and not at every column or search.
struct SnmpAgentProfile {
  // The agent answers only SNMPv1: it answered in v1 to a question asked in v2c, or a question
  // in v2c went unanswered where the same asked in v1 was answered, twice (in the sweep and in
  // the poll). Every later request goes out as v1.
  bool v1Only = false;
  // The sweep's description went unanswered in v2c and was answered in v1: the agent's first
  // question in v2c that goes unanswered is asked in v1 once more. Silence alone never makes an
  // agent v1-only: a lost datagram looks the same.
  bool v1Answers = false;
  uint8_t bulk = kBulkUnknown;  // SnmpBulkUse
  uint8_t bulkSilences = 0;     // GETBULKs left unanswered while bulk was unknown
  // GETBULKs answered with an error status since one was last answered with rows: a refusal is
  // believed at the second.
  uint8_t bulkRefusals = 0;
  SnmpPace pace;
};

struct SnmpPollBudget;  // engine/snmp/snmp_request.h

struct SnmpRequestState {
  uint32_t state = kSnmpIdle;  // SnmpRequestCode
  uint32_t requestId = 0;      // the request in flight; 0 once its answer or error is taken
  SnmpAgentProfile profile{};
  // The bound of the poll the record is in, set by that poll for its time; none: unbounded.
  SnmpPollBudget* budget = nullptr;
};

// A session's opening puts the record back to idle; what the record learnt of its agent stays.
inline void SnmpRequestIdle(SnmpRequestState& request) {
  request.state = kSnmpIdle;
  request.requestId = 0;
}

// The record of an agent asked anew (a search's start): idle and in no poll, with what was learnt
// of the agent. An agent that refused GETBULK is asked it once more (its firmware may have been
// changed since): the first refusal at this search confirms the one on record.
inline void SnmpRequestRenew(SnmpRequestState& request) {
  SnmpRequestState renewed;
  renewed.profile = request.profile;
  SnmpAgentProfile& profile = renewed.profile;
  if (profile.bulk == kBulkRefused && profile.bulkRefusals != 0) {
    profile.bulk = kBulkUnknown;
    profile.bulkRefusals = 1;
  }
  request = renewed;
}

}  // namespace kestrin
