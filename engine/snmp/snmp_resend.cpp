#include "engine/snmp/snmp_resend.h"

#include <algorithm>

#include "engine/snmp/snmp_pace.h"

namespace kestrin {
namespace {

uint32_t Clamped32(uint64_t us) {
  return static_cast<uint32_t>(std::min<uint64_t>(us, UINT32_MAX));
}

}  // namespace

void SnmpResendTimed(SnmpPace& pace, uint64_t tookUs, uint64_t sinceLastUs, bool resent) {
  if (!resent) {
    const uint32_t sample = Clamped32(tookUs);
    if (!pace.timed) {
      pace.answerUs = sample;
      pace.spreadUs = sample / 2;
    } else {
      // TCP's smoothing: an eighth of the difference moves the time, a quarter the spread.
      const int64_t difference = int64_t{sample} - pace.answerUs;
      pace.answerUs = static_cast<uint32_t>(int64_t{pace.answerUs} + difference / 8);
      const int64_t deviation = difference < 0 ? -difference : difference;
      pace.spreadUs =
          static_cast<uint32_t>(int64_t{pace.spreadUs} + (deviation - pace.spreadUs) / 4);
    }
    pace.timed = true;
    pace.longestUs = std::max(pace.longestUs, sample);
    return;
  }
  // An answer after a resend may be to any try, and took at least the time since the last one.
  // Far sooner after it than the agent answers (less than half its time, and by more than the
  // least resend), it answers an earlier try: the agent was slower than taken, by up to the time
  // since the first, and is taken to be that slow. Later, it is most likely the last try's answer
  // after a lost datagram, and raises the agent's time to its own.
  const uint32_t sure = Clamped32(sinceLastUs);
  const uint64_t soonerBy = pace.answerUs > sure ? pace.answerUs - sure : 0;
  if (pace.timed && uint64_t{sure} * 2 < pace.answerUs &&
      soonerBy > uint64_t{kSnmpLeastResendMs} * 1000) {
    pace.answerUs = std::max(pace.answerUs, Clamped32(tookUs));
  } else if (!pace.timed) {
    pace.answerUs = sure;
    pace.spreadUs = sure / 2;
    pace.timed = true;
  } else {
    pace.answerUs = std::max(pace.answerUs, sure);
  }
  pace.longestUs = std::max(pace.longestUs, sure);
}

uint32_t SnmpResendMs(const SnmpPace& pace, int32_t rows, uint32_t timeoutMs) {
  if (!pace.timed) return timeoutMs;
  // This request's answer takes what the agent's answers take, or more for more rows; it is
  // waited for that long and four times the spread more, and at least half as long again, so
  // that an agent of steady times is not asked twice for a little jitter.
  const uint64_t expectedUs = std::max<uint64_t>(pace.answerUs, SnmpPaceLineUs(pace, rows));
  const uint64_t marginUs = std::max<uint64_t>(expectedUs / 2, 4 * uint64_t{pace.spreadUs});
  uint64_t resendUs = std::max<uint64_t>(expectedUs + marginUs, pace.longestUs);
  resendUs = std::max<uint64_t>(resendUs, uint64_t{kSnmpLeastResendMs} * 1000);
  return static_cast<uint32_t>(std::min<uint64_t>((resendUs + 999) / 1000, timeoutMs));
}

}  // namespace kestrin
