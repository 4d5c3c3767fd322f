#pragma once
// When a request goes out again, as TCP times its retransmissions, with Karn's rule. No sockets
// and no clock here: the exchange measures and sends, these decide.
//
// - Only an answer to a request sent once is a sample of the agent's time: an answer that came
//   after a resend may answer any of the tries, and what it took says nothing sure. Each resend a
//   request needed doubles the wait of the requests after it, and they wait so long until one is
//   answered at its first try and timed (a loaded or slower agent is not asked everything twice).
// - A GET and a GETBULK of many rows are timed apart: an agent may answer the one at once and take
//   its time over the other. A GETBULK waits at least what the line through the agent's answers
//   of different sizes gives its rows (snmp_pace.h). A kind of request not yet timed waits
//   kSnmpUntimedResendMs first, as TCP does before its first round trip is measured, and no less
//   than the other kind waits. An agent none of whose answers was timed yet is sent nothing
//   twice within a time-out: a slow agent that answers one request at a time would work on the
//   copy while the next request waited behind it, and that one would seem lost too.
// - The wait is the smoothed time and the largest of half of it, four times its variation and
//   kSnmpLeastMarginMs more: an agent of steady times is not asked twice for a loaded machine's
//   delay, and one slow answer raises the variation, which decays again answer by answer.
// - The tries of one asking go on, each waiting twice the one before, until the record's time-out
//   (at most kSnmpMostTries): a burst of loss shorter than the time-out costs about the burst. A
//   request unanswered for the whole time-out is asked once more (snmp_next_request.h), from the
//   wait before any backing off: none of its tries was answered late, they were lost, and a wait
//   backed off to the time-out would give the asking again one try.

#include <cstdint>

#include "engine/core/snmp_request_state.h"
#include "platform/snmp/snmp_types.h"

namespace kestrin {

// The first wait of a kind of request whose answers were not timed yet, in milliseconds.
inline constexpr uint32_t kSnmpUntimedResendMs = 1000;
// A request waits at least this much longer than its answer takes before it goes again: below
// it, a loaded machine's own delays would send requests twice.
inline constexpr uint32_t kSnmpLeastMarginMs = 50;
// The most tries of one asking of a request.
inline constexpr uint32_t kSnmpMostTries = 8;

inline SnmpAskKind SnmpAskKindOf(platform::SnmpPduType type) {
  return type == platform::SnmpPduType::kGetBulk ? kAskBulk : kAskOneRow;
}

// An answer to a request of `kind` came tookUs after the request first left, once `resends` tries
// after the first had gone out (0: it was sent once, and its time is a sample).
void SnmpResendAnswered(SnmpPace& pace, SnmpAskKind kind, uint64_t tookUs, uint32_t resends);

// The wait after the first try of a request of `kind` and `rows` rows (GETBULK) before it goes
// again, in milliseconds, at most the time-out; `again` when the request is asked once more after
// its first asking went unanswered. A kind not yet timed waits untimedMs, or the time-out while
// nothing of the agent was timed.
uint32_t SnmpResendMs(const SnmpPace& pace, SnmpAskKind kind, int32_t rows, bool again,
                      uint32_t timeoutMs, uint32_t untimedMs);

// The tries of an asking whose first wait is resendMs, each further one waiting twice the one
// before, that leave before its time-out: at least 1, at most kSnmpMostTries.
uint32_t SnmpResendTries(uint32_t resendMs, uint32_t timeoutMs);

}  // namespace kestrin
