#pragma once
// Which pane and which list have the keyboard focus. The main window remembers the focused pane
// (the tree, list or info pane, or the site combo) and gives it the focus back; the view state
// keeps one flag per list of the list and info panes (ListFocusFlags), set for the list that has
// the focus, which the menus and the item commands read.

#include "common/view_files.h"
#include "manager/manager_ui.h"

namespace kestrin {

// The lists of the list and info panes, in the order of the view state's focus flags.
enum ListFocus : int {
  kFocusNone = -1,
  kFocusSwitchList = 0,
  kFocusHistoryList = 1,
  kFocusAlertList = 2,
  kFocusLinkedDevices = 3,
  kFocusHubHistory = 4,
  kFocusScanDetail = 5,
  kFocusAlertDetail = 6,
  kListFocusCount = 7,
};

// The list whose flag is set (the first when a file set several), or kFocusNone.
int ListFocusCurrent(const ViewStateBlock& view);
// Sets the flag of `list` and clears the other six; kFocusNone clears all seven.
void ListFocusSet(ViewStateBlock& view, int list);

// The flags as a pane that takes the focus leaves them: the list pane and the info pane name
// the list they show (a ListFocus of their own), the tree pane has none.
void ListFocusForPane(ViewStateBlock& view, Pane pane, int currentList);

// What the Tab key moves the focus to: tree -> list -> info -> site combo -> tree.
FocusTarget NextFocusTarget(FocusTarget current);

}  // namespace kestrin
