#pragma once
// What one working turn of Timer_Scanner does, as a function of the timer's state, the clocks and
// the schedule, so that the rules can be tested without waiting: the first turn's rescheduling,
// the month and day changes, the history deletion every two hours and the monitor dispatch every
// ten seconds of working time (on the steady clock, so that a change of the wall clock neither
// hurries nor holds them), and the timer search when its time has come. A wall clock set back
// far behind the next search time takes the schedule up again from now.

#include <chrono>
#include <cstdint>

namespace kestrin {

using TimerSteadyClock = std::chrono::steady_clock;

inline constexpr std::chrono::hours kHistoryDeleteEvery{2};
inline constexpr std::chrono::seconds kMonitorDispatchEvery{10};
// At the first turn a search due within this much is not run but moved on.
inline constexpr uint32_t kTimerStartMarginSeconds = 300;

// The timer fields of the settings record.
struct TimerSchedule {
  bool on = false;
  uint8_t interval = 0;  // interval code, read by the basis
  uint16_t basis = 0;    // kTimerBasis* (engine/core/timer_schedule.h)
  uint32_t next = 0;     // the next timer search, seconds since 2000
};

// The local time of a turn.
struct TimerNow {
  uint32_t seconds = 0;  // since 2000-01-01 00:00 local time
  int day = 0;
  int month = 0;
  TimerSteadyClock::time_point steady;
};

// What Timer_Scanner keeps from turn to turn. Working time counts only between working turns:
// a pause neither runs the history deletion nor the dispatch on its own, nor resets their counts.
struct TimerState {
  bool started = false;  // the first working turn is done
  int day = 0;
  int month = 0;
  bool counting = false;  // the previous turn was a working turn
  TimerSteadyClock::time_point lastTurn;
  TimerSteadyClock::duration sinceHistoryDelete{};
  TimerSteadyClock::duration sinceDispatch{};
};

// What a turn asks Timer_Scanner to do, in this order.
struct TimerActions {
  bool firstTurn = false;   // log standby, clear the slots, check hist_dele.ctl
  bool writeNext = false;   // the next time changed: write it into the settings file
  uint32_t next = 0;        // the schedule's next time after this turn
  int newMonth = 0;         // not 0: the month changed to this one
  bool dayChanged = false;  // empty the Tmp folder
  bool historyDelete = false;
  bool searchDue = false;  // request a timer search (unless one runs, or no hub is registered)
  bool dispatchMonitors = false;
};

// One working turn.
TimerActions TimerTurn(TimerState& state, const TimerNow& now, const TimerSchedule& schedule);

// A turn that does no work (the engine paused or not yet running): working time stops counting.
void TimerIdleTurn(TimerState& state);

// The next time one step on from `now`, once a search has fallen due: the next day at the code's
// hour (hour-of-day basis), the top of the current hour plus the interval (hours), the current
// minute plus the interval (minutes). An unknown basis leaves `next` as it is.
uint32_t TimerStepFromNow(const TimerSchedule& schedule, uint32_t now);

// Whether the schedule's basis is one the timer knows.
bool TimerBasisKnown(uint16_t basis);

}  // namespace kestrin
