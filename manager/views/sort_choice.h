#pragma once
// How the user chooses the order of the three sorted lists (the switch list, the alert list and
// the linked-device list): each list's sort column, its direction, and the direction each column
// had when it was last chosen, all kept in the view state. A click on a column header and an item
// of the view menu's sort sub-menus change them here; the tables are sorted by them
// (manager/views/view_sorts.h).

#include <cstdint>

#include "common/view_files.h"

namespace kestrin {

// The sorted lists.
enum SortList : int { kSortSwitches, kSortAlerts, kSortLinked };

// An item of the sort sub-menus.
struct SortItem {
  SortList list;
  bool direction;  // a direction item (column 0 ascending, 1 descending), else a column item
  int value;       // the column, or 0 ascending / 1 descending
};

// A sort item chosen: a column item makes that column the list's sort column (the list's
// direction becomes that column's); a direction item sets the direction of the current column
// and of the list.
void SortItemChoose(ViewStateBlock& view, const SortItem& item);

// A click on a list's column header: a column with a sort key becomes the list's sort column with
// that column's direction, or, when it already is, its direction turns. The caller sorts and
// refills. The switch list sorts by columns 1, 2, 6, 7 and 8, the alert list by any column, the
// linked-device list by all but 0, 4, 6 and 10.
void SortColumnClick(ViewStateBlock& view, SortList list, int column);
bool SwitchColumnSortable(int column);
bool LinkedColumnSortable(int column);

}  // namespace kestrin
