// The date bar: its four steps, the day it hands to the history views, and the two check boxes
// that set the settings record's name comparison and list date.

#include "manager/window/date_bar.h"

#include <gtest/gtest.h>

#include <string>

#include "manager/manager.h"
#include "manager/pane_refresh.h"
#include "tests/manager/fake_manager_ui.h"

namespace kestrin {
namespace {

StampRecordW Day(int year, int month, int day) {
  StampRecordW stamp{};
  stamp.year = static_cast<uint16_t>(year);
  stamp.month = static_cast<uint16_t>(month);
  stamp.day = static_cast<uint16_t>(day);
  stamp.hour = 10;
  StampNormalizeW(kStampTextFromFields, &stamp);
  return stamp;
}

std::u16string Text(const StampRecordW& stamp) { return std::u16string(stamp.text, 14); }

TEST(DateBarTest, StepsKeepTheDayInsideTheMonthAndEndAtTheDaysLastSecond) {
  const struct Case {
    const char* name;
    StampRecordW from;
    int button;
    std::u16string to;
  } cases[] = {
      {"31 March, a month back (leap year)", Day(2024, 3, 31), kDateMonthBack, u"20240229235959"},
      {"31 March, a month back", Day(2023, 3, 31), kDateMonthBack, u"20230228235959"},
      {"31 January, a month on", Day(2023, 1, 31), kDateMonthForward, u"20230228235959"},
      {"31 December, a day on", Day(2023, 12, 31), kDateDayForward, u"20240101235959"},
      {"1 March, a day back", Day(2024, 3, 1), kDateDayBack, u"20240229235959"},
      {"15 May, a month on", Day(2024, 5, 15), kDateMonthForward, u"20240615235959"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StampRecordW date = c.from;
    ASSERT_TRUE(DateStepApply(date, c.button));
    EXPECT_EQ(Text(date), c.to);
  }
  StampRecordW date = Day(2024, 5, 15);
  EXPECT_FALSE(DateStepApply(date, 33));
  EXPECT_EQ(Text(date), u"20240515100000");
}

class DateBarManagerTest : public ::testing::Test {
 protected:
  DateBarManagerTest() : manager(ui) {
    manager.dateFilter = Day(2024, 5, 15);
    manager.record.nameCompare = '0';
    manager.record.listDate = '0';
  }
  testing::FakeManagerUi ui;
  Manager manager;
};

TEST_F(DateBarManagerTest, AnotherDayReloadsTheHistoryViews) {
  manager.view.selectedScanId = 1234;
  EXPECT_FALSE(DateBarDateChanged(manager, 2024, 5, 15));
  EXPECT_TRUE(ui.refreshes.empty());
  EXPECT_EQ(manager.view.selectedScanId, 1234);

  EXPECT_TRUE(DateBarDateChanged(manager, 2024, 4, 30));
  EXPECT_EQ(manager.dateFilter.month, 4);
  EXPECT_EQ(manager.dateFilter.day, 30);
  EXPECT_EQ(manager.view.selectedScanId, -1);
  ASSERT_EQ(ui.refreshes.size(), 2u);
  EXPECT_EQ(ui.refreshes[0].pane, Pane::kInfo);
  EXPECT_EQ(ui.refreshes[0].what, kInfoRefreshSwitchHistory);
  EXPECT_EQ(ui.refreshes[1].pane, Pane::kList);
  EXPECT_EQ(ui.refreshes[1].what, kListRefreshHistory);
}

TEST_F(DateBarManagerTest, TheCheckBoxesSetTheRecordsBytes) {
  DateBarCaseBoxChanged(manager, false);
  EXPECT_EQ(manager.record.nameCompare, '1');
  DateBarCaseBoxChanged(manager, true);
  EXPECT_EQ(manager.record.nameCompare, '0');
  EXPECT_TRUE(ui.refreshes.empty());

  EXPECT_EQ(DateColumnTitle(manager.record), u"検知日付");
  EXPECT_TRUE(DateBarUpdateDateBoxChanged(manager, true));
  EXPECT_EQ(manager.record.listDate, '1');
  EXPECT_EQ(DateColumnTitle(manager.record), u"更新日付");
  ASSERT_EQ(ui.refreshes.size(), 2u);
  EXPECT_EQ(ui.refreshes[0].pane, Pane::kList);
  EXPECT_EQ(ui.refreshes[0].what, kListRefreshSwitches);
  EXPECT_EQ(ui.refreshes[1].pane, Pane::kInfo);
  EXPECT_EQ(ui.refreshes[1].what, kInfoRefreshLinkedDevices);

  // Ticked again without a change: nothing reloads.
  EXPECT_FALSE(DateBarUpdateDateBoxChanged(manager, true));
  EXPECT_EQ(ui.refreshes.size(), 2u);
  EXPECT_TRUE(DateBarUpdateDateBoxChanged(manager, false));
  EXPECT_EQ(manager.record.listDate, '0');
}

}  // namespace
}  // namespace kestrin
