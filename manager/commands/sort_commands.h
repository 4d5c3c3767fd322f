#pragma once
// The sort sub-menus of the view menu: a column or a direction for the switch list, the alert
// list and the linked-device list. GUI thread.

#include <cstdint>

#include "manager/views/sort_choice.h"

namespace kestrin {

struct Manager;

// Runs a sort command (IDM_SORT_SWITCH .. IDM_SORT_DEVICE + 7): sets the list's sort column (the
// list's direction becomes that column's), or the direction of its current column (and of the
// list), moves the menu's radio marks, sorts the table and has its list refilled (which sets the
// header's arrow). Returns 1 when the id is a sort command.
int SortCommand(Manager& manager, uint32_t commandId);

}  // namespace kestrin
