#pragma once
// When an exchange's request goes out again, as TCP times its retransmissions: after the time an
// answer of the agent takes and four times its spread more (at least half that time more), and
// never before the longest answer the agent has given (an agent slow on one request, building a
// large table, is not flooded); each further try waits twice the one before. A request's whole
// wait is the record's time-out, as the hub's registration sets it, so an agent that answers in
// two thirds of it is never asked twice. No sockets and no clock here: the exchange measures and
// sends, these decide.
//
// What an answer teaches: one that came before any retry went out is a sure sample of the
// agent's time; one that came after may answer any of the tries, and raises what was learnt,
// never lowers it: to the time since the first try where it came too soon after the last to
// answer that one (the agent was slower than taken), else to the time since the last.

#include <cstdint>

#include "engine/core/snmp_request_state.h"

namespace kestrin {

// No request is sent again sooner than this after the try before: below it, a loaded machine's
// own delays would send every request twice.
inline constexpr uint32_t kSnmpLeastResendMs = 20;

// An answer came tookUs after its request first left and sinceLastUs after its last try left;
// `resent` when a try after the first had gone out before it came.
void SnmpResendTimed(SnmpPace& pace, uint64_t tookUs, uint64_t sinceLastUs, bool resent);

// The wait after the first try of a request of `rows` rows (1 for a GET or GETNEXT) before it is
// sent again, in milliseconds, within the time-out; the time-out itself while no answer of the
// agent was timed (the request goes once and waits it whole).
uint32_t SnmpResendMs(const SnmpPace& pace, int32_t rows, uint32_t timeoutMs);

}  // namespace kestrin
