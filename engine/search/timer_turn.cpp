#include "engine/search/timer_turn.h"

#include <algorithm>

#include "engine/core/timer_schedule.h"

namespace kestrin {
namespace {

// Second counts are civil time with days of 86,400 seconds, so hours and days are whole
// multiples from 2000-01-01 00:00.
constexpr uint32_t kMinute = 60;
constexpr uint32_t kHour = 3600;
constexpr uint32_t kDay = 24 * kHour;

// The first turn: a search due within five minutes, or overdue, is not run but moved on: with the
// hour-of-day basis always to the next day, with the others to the first point of the grid that
// is not earlier than now (which may be the point itself).
uint32_t FirstTurnNext(const TimerSchedule& s, uint32_t now) {
  if (!s.on || !TimerBasisKnown(s.basis) ||
      now <= s.next - std::min(s.next, kTimerStartMarginSeconds)) {
    return s.next;
  }
  const uint32_t lowered = s.next - std::min(s.next, kTimerStartMarginSeconds);
  return TimerNextSlot(s.basis, s.interval, lowered, now);
}

void Count(TimerState& state, const TimerNow& now) {
  if (state.counting) {
    const TimerSteadyClock::duration step = now.steady - state.lastTurn;
    if (step > TimerSteadyClock::duration::zero()) {
      state.sinceHistoryDelete += step;
      state.sinceDispatch += step;
    }
  }
  state.counting = true;
  state.lastTurn = now.steady;
}

}  // namespace

bool TimerBasisKnown(uint16_t basis) {
  return basis == kTimerBasisHourOfDay || basis == kTimerBasisHours || basis == kTimerBasisMinutes;
}

uint32_t TimerStepFromNow(const TimerSchedule& s, uint32_t now) {
  switch (s.basis) {
    case kTimerBasisHourOfDay:
      return now - now % kDay + kDay + s.interval * kHour;
    case kTimerBasisHours:
      return now - now % kHour + TimerIntervalHours(s.interval) * kHour;
    case kTimerBasisMinutes:
      return now - now % kMinute + TimerIntervalMinutes(s.interval) * kMinute;
    default:
      return s.next;
  }
}

void TimerIdleTurn(TimerState& state) { state.counting = false; }

TimerActions TimerTurn(TimerState& state, const TimerNow& now, const TimerSchedule& schedule) {
  TimerActions a;
  a.next = schedule.next;
  Count(state, now);
  if (!state.started) {
    state.started = true;
    state.day = now.day;
    state.month = now.month;
    a.firstTurn = true;
    a.next = FirstTurnNext(schedule, now.seconds);
    a.writeNext = a.next != schedule.next;
  }
  if (now.month != state.month) {
    state.month = now.month;
    a.newMonth = now.month;
  }
  if (now.day != state.day) {
    state.day = now.day;
    a.dayChanged = true;
  }
  if (state.sinceHistoryDelete >= kHistoryDeleteEvery) {
    state.sinceHistoryDelete = {};
    a.historyDelete = true;
  }
  if (schedule.on) {
    const uint32_t back = TimerClockSetBack(schedule.basis, schedule.interval, a.next, now.seconds);
    a.writeNext = a.writeNext || back != a.next;
    a.next = back;
  }
  // A schedule of a basis the timer does not know never falls due: it would fall due at every
  // turn, since no step moves it on.
  if (schedule.on && TimerBasisKnown(schedule.basis) && now.seconds >= a.next) {
    a.next = TimerStepFromNow(schedule, now.seconds);
    a.writeNext = true;
    a.searchDue = true;
  }
  if (state.sinceDispatch >= kMonitorDispatchEvery) {
    state.sinceDispatch = {};
    a.dispatchMonitors = true;
  }
  return a;
}

}  // namespace kestrin
