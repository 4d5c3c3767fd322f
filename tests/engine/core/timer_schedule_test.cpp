// The timer search's grid.

#include "engine/core/timer_schedule.h"

#include <gtest/gtest.h>

#include "common/stamp.h"

namespace kestrin {
namespace {

uint32_t Seconds(const char* stamp) { return StampToSecondsA(stamp, 2000); }

TEST(TimerNextSlotTest, MovesOnAlongTheGrid) {
  struct Case {
    const char* name;
    uint16_t basis;
    uint8_t code;
    const char* next;
    const char* now;
    const char* expected;
  };
  const Case cases[] = {
      {"15 minutes at 10:37", kTimerBasisMinutes, 1, "20250303090000", "20250303103700",
       "20250303104500"},
      {"3 hours at 10:37", kTimerBasisHours, 2, "20250303090000", "20250303103700",
       "20250303130000"},
      {"hour 6 at 05:10: the next day", kTimerBasisHourOfDay, 6, "20250302060000", "20250303051000",
       "20250304060000"},
      {"30 minutes at 11:00:00 exactly: the first step passes now", kTimerBasisMinutes, 3,
       "20250303105900", "20250303110000", "20250303113000"},
      {"16 hours from the top of the hour", kTimerBasisHours, 8, "20250303000000", "20250303220500",
       "20250304140000"},
      {"45 minutes for an unknown code", kTimerBasisMinutes, 9, "20250303000000", "20250303102000",
       "20250303104500"},
      {"a time not earlier than now stays", kTimerBasisHours, 0, "20250303110000", "20250303103700",
       "20250303110000"},
      {"an unknown basis leaves the time", 7, 0, "20250303090000", "20250303103700",
       "20250303090000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TimerNextSlot(c.basis, c.code, Seconds(c.next), Seconds(c.now)), Seconds(c.expected));
  }
}

}  // namespace
}  // namespace kestrin
