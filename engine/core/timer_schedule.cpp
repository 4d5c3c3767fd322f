#include "engine/core/timer_schedule.h"

#include "engine/core/settings.h"

namespace kestrin {
namespace {

// Seconds since 2000 count civil time without daylight-saving shifts, so hours and days are
// whole multiples from 2000-01-01 00:00.
constexpr uint32_t kHour = 3600;
constexpr uint32_t kDay = 24 * kHour;

}  // namespace

uint32_t TimerIntervalHours(uint8_t code) {
  if (code <= 7) return code + 1u;
  return code == 8 ? 16 : 24;
}

uint32_t TimerIntervalMinutes(uint8_t code) {
  switch (code) {
    case 0:
      return 10;
    case 1:
      return 15;
    case 2:
      return 20;
    case 3:
      return 30;
    default:
      return 45;
  }
}

uint32_t TimerNextSlot(uint16_t basis, uint8_t code, uint32_t next, uint32_t now) {
  if (next >= now) return next;
  uint32_t step = 0;
  switch (basis) {
    case kTimerBasisHourOfDay:
      // Always the next day, even when today's hour is still ahead.
      return now - now % kDay + kDay + code * kHour;
    case kTimerBasisHours:
      step = TimerIntervalHours(code) * kHour;
      break;
    case kTimerBasisMinutes:
      step = TimerIntervalMinutes(code) * 60;
      break;
    default:
      return next;
  }
  // The first point of the grid after the top of this hour that is not earlier than now.
  // At least one step is taken, so a time of exactly the top of the hour gives the next point.
  const uint32_t top = now - now % kHour;
  uint32_t steps = (now - top + step - 1) / step;
  if (steps == 0) steps = 1;
  return top + steps * step;
}

uint32_t TimerFarthestAhead(uint16_t basis, uint8_t code) {
  switch (basis) {
    case kTimerBasisHourOfDay:
      return kDay + (code + 1u) * kHour;
    case kTimerBasisHours:
      return TimerIntervalHours(code) * kHour + kHour;
    case kTimerBasisMinutes:
      return 2 * kHour;
    default:
      return 0;
  }
}

uint32_t ScheduleBackWithin(uint32_t at, uint32_t now, uint32_t period) {
  if (period == 0 || at <= now) return at;
  return at - (at - now) / period * period;
}

uint32_t TimerClockSetBack(uint16_t basis, uint8_t code, uint32_t next, uint32_t now) {
  const uint32_t farthest = TimerFarthestAhead(basis, code);
  if (farthest == 0 || next <= now || next - now <= farthest) return next;
  if (basis == kTimerBasisHourOfDay) {
    const uint32_t today = now - now % kDay + code * kHour;
    return today >= now ? today : today + kDay;
  }
  return TimerNextSlot(basis, code, 0, now);
}

void TimerScanNextTime(uint32_t now) {
  ControlRecord& settings = EngineSettings;
  settings.nextTimerSearch =
      TimerNextSlot(settings.timerBasis, settings.timerInterval, settings.nextTimerSearch, now);
}

}  // namespace kestrin
