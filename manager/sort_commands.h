#pragma once
// The sort sub-menus of the view menu: a column or a direction for the switch list, the alert
// list and the linked-device list. GUI thread.

#include <cstdint>

#include "common/view_files.h"
#include "manager/main_menu.h"

namespace kestrin {

struct Manager;

// Runs a sort command (IDM_SORT_SWITCH .. IDM_SORT_DEVICE + 7): sets the list's sort column (the
// list's direction becomes that column's), or the direction of its current column (and of the
// list), sorts the table and has its list refilled; the main window moves the menu's radio marks
// and the header's arrow. Returns 1 when the id is a sort command.
int SortCommand(Manager& manager, uint32_t commandId);

// A click on a list's column header: a column with a sort key becomes the list's sort column with
// that column's direction, or, when it already is, its direction turns. The caller sorts and
// refills. The switch list sorts by columns 1, 2, 6, 7 and 8, the alert list by any column, the
// linked-device list by all but 0, 4, 6 and 10.
void SortColumnClick(ViewStateBlock& view, SortList list, int column);
bool SwitchColumnSortable(int column);
bool LinkedColumnSortable(int column);

}  // namespace kestrin
