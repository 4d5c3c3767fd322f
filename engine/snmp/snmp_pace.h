#pragma once
// How many rows a walk's GETBULK asks of an agent: as many as fit in one answer of the size the
// agent sends, and, for a slow agent, as many as it answers within the time-out. One small value
// per agent (SnmpPace, in its profile) and four rules: the next size, and what an answer, a
// silence and a tooBig teach. No sockets and no clock here: the walk measures, these decide.
//
// A slow agent's answer takes a fixed time plus a time per row (a busy CPU, a slow MIB handler):
// the line through its last two answers of different sizes tells both, and a request asks the
// rows that fit in the time-out less an eighth. Sizes too close together, or a line that does not
// rise, tell only the jitter of the agent's times: the answer of more rows alone then says how
// many rows fit, as though its whole time were its rows'. An answer that came only after a retry
// went out tells nothing sure of the agent's time (it may answer the retry, after a lost
// datagram): when it came later than the time-out less an eighth, the rows are halved until one
// comes at the first try. A silence halves them when the line says they should have fitted (a
// lost datagram), else cuts them to what fits, or to an eighth.

#include <cstddef>
#include <cstdint>

#include "engine/core/snmp_request_state.h"

namespace kestrin {

// The rows the next GETBULK asks, its rows being about rowBytes each: at least 1, at most
// kSnmpBulkMaxRepetitions.
int32_t SnmpPaceRows(const SnmpPace& pace, size_t rowBytes);

// An answer of `rows` rows came tookMs after its request first left; `resent` when a retry of the
// request had gone out before it came.
void SnmpPaceAnswered(SnmpPace& pace, uint32_t rows, uint32_t tookMs, uint32_t timeoutMs,
                      bool resent);

// A GETBULK of `rows` rows went unanswered through its retries: the rows to ask the next time.
int32_t SnmpPaceSilent(SnmpPace& pace, int32_t rows, uint32_t timeoutMs);

// The agent answered tooBig to a GETBULK of `rows` rows of about rowBytes each: the rows to ask
// the next time, 0 when a single row did not fit (the walk goes on with GETNEXT).
int32_t SnmpPaceTooBig(SnmpPace& pace, int32_t rows, size_t rowBytes);

// The rows the agent answers within the time-out less an eighth, by the line through its last
// two answers; 0 while no answer was measured.
int32_t SnmpPaceFit(const SnmpPace& pace, uint32_t timeoutMs);

// The time an answer of `rows` rows takes by that line, in microseconds; 0 where the line tells
// nothing sure (fewer than two answers, their rows close together, or more rows no slower).
uint64_t SnmpPaceLineUs(const SnmpPace& pace, int32_t rows);

}  // namespace kestrin
