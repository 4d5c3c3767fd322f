#pragma once
// The date bar of the main window: the day the history views show (Manager::dateFilter), its four
// step buttons, and the two check boxes that set the settings record's name comparison (byte
// 17616) and list date (byte 17617). The Qt layer forwards the controls' changes here; the core
// keeps the state and asks the panes to reload. GUI thread.

#include <string>

#include "common/control_record.h"
#include "common/stamp.h"

namespace kestrin {

struct Manager;

// The step buttons, by their control ids.
enum DateStep : int {
  kDateDayBack = 34,
  kDateMonthBack = 35,
  kDateMonthForward = 36,
  kDateDayForward = 37,
};

// Moves `date` by the button's step (a month step keeps the day within the new month) and sets
// its time to 23:59:59. False, with the date unchanged, for another id or a date outside the
// stamp's years.
bool DateStepApply(StampRecordW& date, int button);

// The picker shows another day: when it differs from the date filter, the filter takes it, the
// selected scan is forgotten and the info pane (3) and the list pane (5) reload. Returns whether
// the day changed.
bool DateBarDateChanged(Manager& manager, int year, int month, int day);

// Check box 31: ticked compares names with case ('0'), not ticked without ('1').
void DateBarCaseBoxChanged(Manager& manager, bool ticked);

// Check box 32: ticked shows the update date ('1'), not ticked the detection date ('0'). When
// that changed, the list pane (4) and the info pane (2) reload. Returns whether it changed.
bool DateBarUpdateDateBoxChanged(Manager& manager, bool ticked);

// The title of the date columns of the switch list and the linked-device list.
std::u16string DateColumnTitle(const ControlRecord& record);

}  // namespace kestrin
