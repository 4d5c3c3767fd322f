#include "manager/window/date_bar.h"

#include "manager/manager.h"
#include "manager/pane_refresh.h"

namespace kestrin {
namespace {

constexpr char16_t kTitleUpdateDate[] = u"更新日付";
constexpr char16_t kTitleDetectionDate[] = u"検知日付";

}  // namespace

bool DateStepApply(StampRecordW& date, int button) {
  StampRecordW moved = date;
  int rc = 0;
  switch (button) {
    case kDateDayBack:
      rc = StampAddW(kStampDays, -1, &moved);
      break;
    case kDateMonthBack:
      rc = StampAddW(kStampMonths, -1, &moved);
      break;
    case kDateMonthForward:
      rc = StampAddW(kStampMonths, 1, &moved);
      break;
    case kDateDayForward:
      rc = StampAddW(kStampDays, 1, &moved);
      break;
    default:
      return false;
  }
  if (rc != 0) return false;
  moved.hour = 23;
  moved.minute = 59;
  moved.second = 59;
  if (StampNormalizeW(kStampTextFromFields, &moved) != 0) return false;
  date = moved;
  return true;
}

bool DateBarDateChanged(Manager& manager, int year, int month, int day) {
  StampRecordW& filter = manager.dateFilter;
  if (filter.year == year && filter.month == month && filter.day == day) return false;
  filter.year = static_cast<uint16_t>(year);
  filter.month = static_cast<uint16_t>(month);
  filter.day = static_cast<uint16_t>(day);
  StampNormalizeW(kStampTextFromFields, &filter);
  manager.view.selectedScanId = -1;
  manager.ui.RefreshPane(Pane::kInfo, kInfoRefreshSwitchHistory, 0);
  manager.ui.RefreshPane(Pane::kList, kListRefreshHistory, 0);
  return true;
}

void DateBarCaseBoxChanged(Manager& manager, bool ticked) {
  manager.record.nameCompare = ticked ? '0' : '1';
}

bool DateBarUpdateDateBoxChanged(Manager& manager, bool ticked) {
  const char listDate = ticked ? '1' : '0';
  if (manager.record.listDate == listDate) return false;
  manager.record.listDate = listDate;
  manager.ui.RefreshPane(Pane::kList, kListRefreshSwitches, 0);
  manager.ui.RefreshPane(Pane::kInfo, kInfoRefreshLinkedDevices, 0);
  return true;
}

std::u16string DateColumnTitle(const ControlRecord& record) {
  return record.listDate != '0' ? kTitleUpdateDate : kTitleDetectionDate;
}

}  // namespace kestrin
