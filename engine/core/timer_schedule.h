#pragma once
// The timer search's schedule, kept in the settings record's timer fields
// (common/control_record.h): on/off, the interval code, the basis and the next search time in
// seconds since 2000. The schedule is a grid: every N hours or minutes counted from the top of an
// hour, or one hour of each day.

#include <cstdint>

namespace kestrin {

// Values of ControlRecord::timerBasis.
inline constexpr uint16_t kTimerBasisHourOfDay = 1;  // the interval code is the hour 0..23
inline constexpr uint16_t kTimerBasisHours = 2;      // every N hours
inline constexpr uint16_t kTimerBasisMinutes = 3;    // every N minutes

// The interval of a code: hours for the hours basis (0..7 -> 1..8, 8 -> 16, else 24) and minutes
// for the minutes basis (0 -> 10, 1 -> 15, 2 -> 20, 3 -> 30, else 45).
uint32_t TimerIntervalHours(uint8_t code);
uint32_t TimerIntervalMinutes(uint8_t code);

// The next search time moved on until it is not earlier than `now`: from the top of the current
// hour in steps of the interval (hours and minutes bases), or to the code's hour of the next day
// (hour-of-day basis). A time not earlier than now, or an unknown basis, is returned unchanged.
uint32_t TimerNextSlot(uint16_t basis, uint8_t code, uint32_t next, uint32_t now);

// The farthest ahead of now that the engine or the manager ever puts the next search of a basis:
// the next day at the code's hour, a top of the hour plus the interval, or an hour and the
// interval; with an hour to spare for a manager whose clock runs a little ahead. An unknown
// basis: 0 (no bound).
uint32_t TimerFarthestAhead(uint16_t basis, uint8_t code);

// `at` moved back by whole periods to the first such time not earlier than `now`; an `at` not
// ahead of now is returned unchanged. Keeps the hour (and weekday) of a schedule whose wall clock
// was set back.
uint32_t ScheduleBackWithin(uint32_t at, uint32_t now, uint32_t period);

// The next search time once the wall clock was set back: a next time farther ahead than
// TimerFarthestAhead cannot come from the schedule, and waiting for it would stop the timer search
// until the clock caught up (days or years). It is taken up again from now: the code's hour today
// when still ahead, else tomorrow (hour-of-day basis), the grid's next point (hours and minutes
// bases). Any other next time, and an unknown basis, is returned unchanged.
uint32_t TimerClockSetBack(uint16_t basis, uint8_t code, uint32_t next, uint32_t now);

// TimerNextSlot on EngineSettings' timer fields: moves its next search time. The caller holds
// SettingsLock (or runs before the workers start).
void TimerScanNextTime(uint32_t now);

}  // namespace kestrin
