#include "engine/snmp/snmp_resend.h"

#include <algorithm>

#include "engine/snmp/snmp_pace.h"

namespace kestrin {
namespace {

// Doublings past this make any wait longer than a time-out can be.
constexpr uint32_t kMostBackoff = 20;

uint32_t Clamped32(uint64_t us) {
  return static_cast<uint32_t>(std::min<uint64_t>(us, UINT32_MAX));
}

// The wait of a timed kind before any backing off: its time and the margin.
uint64_t TimedWaitUs(const SnmpPace& pace, SnmpAskKind kind, int32_t rows) {
  const SnmpAnswerTimes& times = pace.times[kind];
  uint64_t expectedUs = times.smoothedUs;
  if (kind == kAskBulk) expectedUs = std::max(expectedUs, SnmpPaceLineUs(pace, rows));
  const uint64_t marginUs = std::max(
      {expectedUs / 2, 4 * uint64_t{times.variationUs}, uint64_t{kSnmpLeastMarginMs} * 1000});
  return expectedUs + marginUs;
}

}  // namespace

void SnmpResendAnswered(SnmpPace& pace, SnmpAskKind kind, uint64_t tookUs, uint32_t resends) {
  SnmpAnswerTimes& times = pace.times[kind];
  if (resends != 0) {
    times.backoff = static_cast<uint8_t>(std::min(uint32_t{times.backoff} + resends, kMostBackoff));
    return;
  }
  const uint32_t sample = Clamped32(tookUs);
  if (!times.timed) {
    times.smoothedUs = sample;
    times.variationUs = sample / 2;
    times.timed = true;
  } else {
    // TCP's smoothing: a quarter of the difference moves the variation, an eighth the time.
    const int64_t difference = int64_t{sample} - times.smoothedUs;
    const int64_t deviation = difference < 0 ? -difference : difference;
    times.variationUs =
        static_cast<uint32_t>(int64_t{times.variationUs} + (deviation - times.variationUs) / 4);
    times.smoothedUs = static_cast<uint32_t>(int64_t{times.smoothedUs} + difference / 8);
  }
  times.backoff = 0;
}

uint32_t SnmpResendMs(const SnmpPace& pace, SnmpAskKind kind, int32_t rows, bool again,
                      uint32_t timeoutMs, uint32_t untimedMs) {
  const SnmpAnswerTimes& times = pace.times[kind];
  const SnmpAskKind other = kind == kAskBulk ? kAskOneRow : kAskBulk;
  uint64_t waitUs = 0;
  if (times.timed) {
    waitUs = TimedWaitUs(pace, kind, rows);
  } else if (pace.times[other].timed) {
    // Not yet timed: the first time, and never sooner than the agent's other kind of request
    // waits (an agent slow at one is rarely quick at the other).
    waitUs = std::max(uint64_t{untimedMs} * 1000, TimedWaitUs(pace, other, rows));
  } else {
    // Nothing of the agent timed yet: every asking goes once.
    return timeoutMs;
  }
  // Backed off: as long again for every doubling, never past the time-out. Not when asked again:
  // the first asking's whole time-out passed without an answer, so its tries were lost, not
  // answered late, and the asking again is sent again as often as the agent's time allows.
  const uint64_t timeoutUs = uint64_t{timeoutMs} * 1000;
  for (uint8_t i = 0; !again && i < times.backoff && waitUs < timeoutUs; ++i) waitUs *= 2;
  const uint64_t waitMs = std::min((waitUs + 999) / 1000, uint64_t{timeoutMs});
  return static_cast<uint32_t>(std::max<uint64_t>(waitMs, 1));
}

uint32_t SnmpResendTries(uint32_t resendMs, uint32_t timeoutMs) {
  // The k-th try after the first leaves (2^k - 1) first waits after the first.
  const uint64_t first = std::max<uint32_t>(resendMs, 1);
  uint32_t tries = 1;
  uint64_t leavesAt = first;
  while (tries < kSnmpMostTries && leavesAt < timeoutMs) {
    ++tries;
    leavesAt = 2 * leavesAt + first;
  }
  return tries;
}

}  // namespace kestrin
