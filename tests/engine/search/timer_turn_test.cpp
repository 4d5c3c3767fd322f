// The timer worker's turns as a function of its state, the clocks and the schedule: the first
// turn's rescheduling, the due timer search and its next time, the month and day changes, the
// history deletion and the monitor dispatch by working time; no turn waits.

#include "engine/search/timer_turn.h"

#include <gtest/gtest.h>

#include "common/stamp.h"
#include "engine/core/timer_schedule.h"

namespace kestrin {
namespace {

using namespace std::chrono_literals;

uint32_t Seconds(const char* stamp) { return StampToSecondsA(stamp, kStampBaseYear); }

// The clocks of a turn at a 14-digit local time, `steady` after an arbitrary steady origin.
TimerNow At(const char* stamp, TimerSteadyClock::duration steady = {}) {
  StampRecordA r{};
  SecondsToStampA(&r, Seconds(stamp), kStampBaseYear);
  return {Seconds(stamp), r.day, r.month, TimerSteadyClock::time_point{} + 1h + steady};
}

TimerSchedule On(uint16_t basis, uint8_t code, const char* next) {
  return {true, code, basis, Seconds(next)};
}

TEST(TimerTurnTest, FirstTurnMovesASearchDueWithinFiveMinutesOrOverdue) {
  const struct Case {
    const char* name;
    TimerSchedule schedule;
    const char* now;
    const char* next;  // after the turn
    bool searchDue;
  } cases[] = {
      {"hour of day, due in 3 minutes: the same hour of the next day",
       On(kTimerBasisHourOfDay, 6, "20250303060000"), "20250303055700", "20250304060000", false},
      {"hour of day, due in 6 minutes: kept", On(kTimerBasisHourOfDay, 6, "20250303060000"),
       "20250303055400", "20250303060000", false},
      {"15 minutes, 10:45 at 10:43: kept", On(kTimerBasisMinutes, 1, "20250303104500"),
       "20250303104300", "20250303104500", false},
      {"15 minutes, 10:45 at 10:45:00: the slot itself, run at once",
       On(kTimerBasisMinutes, 1, "20250303104500"), "20250303104500", "20250303110000", true},
      {"overdue by a day, 3 hours: the grid's next point",
       On(kTimerBasisHours, 2, "20250302090000"), "20250303103700", "20250303130000", false},
      {"overdue, hour of day, today's hour still ahead: the next day",
       On(kTimerBasisHourOfDay, 22, "20250302220000"), "20250303103700", "20250304220000", false},
      {"timer off: left alone",
       {false, 1, kTimerBasisMinutes, Seconds("20250302090000")},
       "20250303103700",
       "20250302090000",
       false},
      {"unknown basis: left alone", On(9, 1, "20250302090000"), "20250303103700", "20250302090000",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimerState state;
    const TimerActions a = TimerTurn(state, At(c.now), c.schedule);
    EXPECT_TRUE(a.firstTurn);
    EXPECT_EQ(a.next, Seconds(c.next));
    EXPECT_EQ(a.writeNext, a.next != c.schedule.next);
    EXPECT_EQ(a.searchDue, c.searchDue);
    EXPECT_EQ(a.newMonth, 0);
    EXPECT_FALSE(a.dayChanged);
    EXPECT_FALSE(a.historyDelete);
    EXPECT_FALSE(a.dispatchMonitors);
  }
}

TEST(TimerTurnTest, ADueSearchMovesOneStepFromNow) {
  const struct Case {
    const char* name;
    TimerSchedule schedule;
    const char* now;
    const char* next;
  } cases[] = {
      {"hour of day: tomorrow at the hour", On(kTimerBasisHourOfDay, 6, "20250303060000"),
       "20250303060001", "20250304060000"},
      // The hours basis drops minutes and seconds: 10:37:25 + 3 h is 13:00.
      {"3 hours: the top of this hour plus 3", On(kTimerBasisHours, 2, "20250303100000"),
       "20250303103725", "20250303130000"},
      {"15 minutes: this minute plus 15", On(kTimerBasisMinutes, 1, "20250303103000"),
       "20250303103725", "20250303105200"},
      {"24 hours for an unknown hours code", On(kTimerBasisHours, 99, "20251231230000"),
       "20251231230000", "20260101230000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TimerState state;
    state.started = true;
    const TimerNow now = At(c.now);
    state.day = now.day;
    state.month = now.month;
    const TimerActions a = TimerTurn(state, now, c.schedule);
    EXPECT_TRUE(a.searchDue);
    EXPECT_TRUE(a.writeNext);
    EXPECT_EQ(a.next, Seconds(c.next));
    // The next turn, a second later, has nothing due.
    const TimerActions b =
        TimerTurn(state, At(c.now), {true, c.schedule.interval, c.schedule.basis, a.next});
    EXPECT_FALSE(b.searchDue);
    EXPECT_FALSE(b.writeNext);
  }
}

// A wall clock set back (NTP correcting a clock that ran ahead, a clock set by hand) leaves a
// next time farther ahead than any step of the schedule puts it: the search must not wait for the
// clock to catch up, but take the schedule up again from now. A next time that a step can give,
// or a daylight-saving hour back, is kept.
TEST(TimerTurnTest, AClockSetBackTakesTheScheduleUpFromNow) {
  const struct Case {
    const char* name;
    TimerSchedule schedule;
    const char* now;
    const char* next;  // after the turn
  } cases[] = {
      {"hour of day, a year back, today's hour ahead: today",
       On(kTimerBasisHourOfDay, 6, "20271218060000"), "20261217051000", "20261217060000"},
      {"hour of day, a year back, today's hour gone: tomorrow",
       On(kTimerBasisHourOfDay, 6, "20271218060000"), "20261217103700", "20261218060000"},
      {"3 hours, a month back: the grid's next point", On(kTimerBasisHours, 2, "20270117130000"),
       "20261217103700", "20261217130000"},
      {"15 minutes, a day back: the grid's next point", On(kTimerBasisMinutes, 1, "20261218104500"),
       "20261217103700", "20261217104500"},
      {"hour of day 23 after a search at 00:30: kept",
       On(kTimerBasisHourOfDay, 23, "20261218230000"), "20261217003000", "20261218230000"},
      {"24 hours, set at 10:59 by the manager: kept", On(kTimerBasisHours, 9, "20261218100000"),
       "20261217105900", "20261218100000"},
      {"45 minutes, set at 10:00 by the manager: kept", On(kTimerBasisMinutes, 4, "20261217114500"),
       "20261217100000", "20261217114500"},
      {"hour of day, an hour back at the end of daylight saving: kept",
       On(kTimerBasisHourOfDay, 2, "20261026020000"), "20261025020000", "20261026020000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (const bool firstTurn : {true, false}) {
      TimerState state;
      if (!firstTurn) TimerTurn(state, At(c.now), {});
      const TimerActions a = TimerTurn(state, At(c.now, 1s), c.schedule);
      EXPECT_EQ(a.next, Seconds(c.next));
      EXPECT_EQ(a.writeNext, a.next != c.schedule.next);
      EXPECT_FALSE(a.searchDue);
    }
  }
}

TEST(TimerTurnTest, NothingFallsDueWhenOffOrOfAnUnknownBasis) {
  TimerState state;
  TimerTurn(state, At("20250303100000"), {});
  for (const TimerSchedule& s : {TimerSchedule{false, 1, kTimerBasisMinutes, 5},
                                 TimerSchedule{true, 1, 0, 5}, TimerSchedule{true, 1, 4, 5}}) {
    const TimerActions a = TimerTurn(state, At("20250303100000"), s);
    EXPECT_FALSE(a.searchDue);
    EXPECT_FALSE(a.writeNext);
    EXPECT_EQ(a.next, 5u);
  }
}

TEST(TimerTurnTest, MonthAndDayChangesAfterTheFirstTurn) {
  TimerState state;
  const TimerActions first = TimerTurn(state, At("20250131235959"), {});
  EXPECT_EQ(first.newMonth, 0);
  EXPECT_FALSE(first.dayChanged);
  EXPECT_FALSE(TimerTurn(state, At("20250131235959", 1ms), {}).dayChanged);

  const TimerActions midnight = TimerTurn(state, At("20250201000000", 2ms), {});
  EXPECT_EQ(midnight.newMonth, 2);
  EXPECT_TRUE(midnight.dayChanged);

  const TimerActions later = TimerTurn(state, At("20250201000001", 3ms), {});
  EXPECT_EQ(later.newMonth, 0);
  EXPECT_FALSE(later.dayChanged);

  const TimerActions nextDay = TimerTurn(state, At("20250202000000", 4ms), {});
  EXPECT_EQ(nextDay.newMonth, 0);
  EXPECT_TRUE(nextDay.dayChanged);

  // A clock set back a month is a change too; Timer_Scanner judges the month's files by their
  // own time.
  EXPECT_EQ(TimerTurn(state, At("20250102000000", 5ms), {}).newMonth, 1);
}

TEST(TimerTurnTest, DispatchEveryTenSecondsAndHistoryEveryTwoHoursOfWorkingTime) {
  TimerState state;
  const char* wall = "20250303100000";
  TimerTurn(state, At(wall), {});
  int dispatches = 0;
  int deletions = 0;
  // Two hours and a second of working turns, one every 250 ms.
  for (auto t = 250ms; t <= 2h + 1s; t += 250ms) {
    const TimerActions a = TimerTurn(state, At(wall, t), {});
    dispatches += a.dispatchMonitors ? 1 : 0;
    deletions += a.historyDelete ? 1 : 0;
  }
  EXPECT_EQ(dispatches, 720);
  EXPECT_EQ(deletions, 1);
}

TEST(TimerTurnTest, APauseNeitherCountsNorResetsTheWorkingTime) {
  TimerState state;
  const char* wall = "20250303100000";
  TimerTurn(state, At(wall), {});
  EXPECT_FALSE(TimerTurn(state, At(wall, 6s), {}).dispatchMonitors);
  // Paused for an hour: those turns do no work and their time does not count.
  TimerIdleTurn(state);
  EXPECT_FALSE(TimerTurn(state, At(wall, 1h + 6s), {}).dispatchMonitors);
  EXPECT_FALSE(TimerTurn(state, At(wall, 1h + 9s), {}).dispatchMonitors);
  EXPECT_TRUE(TimerTurn(state, At(wall, 1h + 10s), {}).dispatchMonitors);
}

TEST(TimerTurnTest, TheWallClockDoesNotDriveTheDispatch) {
  TimerState state;
  TimerTurn(state, At("20250303100000"), {});
  // The wall clock leaps a day ahead while the steady clock moves a second.
  const TimerActions a = TimerTurn(state, At("20250304100000", 1s), {});
  EXPECT_FALSE(a.dispatchMonitors);
  EXPECT_FALSE(a.historyDelete);
  EXPECT_TRUE(a.dayChanged);
}

}  // namespace
}  // namespace kestrin
