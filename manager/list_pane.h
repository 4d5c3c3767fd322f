#pragma once
// The list pane's side in the core: what its refreshes reload. The pane (manager/qt/list_pane.h)
// shows three lists under a tab strip: the switching hubs of the view chosen in the tree pane
// (the switch status table), the search history of the date bar's month, and the alert devices
// (the alert table); it keeps the selected hub, scan and alert device in the view state.

#include <cstdint>

namespace kestrin {

// The tabs of the list pane, which are its lists.
enum ListPaneTab : int {
  kListTabSwitches = 0,
  kListTabHistory = 1,
  kListTabAlerts = 2,
  kListTabCount = 3,
};

// What a refresh of the list pane reloads (RefreshPane(Pane::kList, what, param)).
enum ListRefresh : int {
  kListRefreshEmpty = 1,     // empty the switch list and the info lists that hang on it
  kListRefreshAll = 2,       // refill all three lists; param kListRefreshRebuilt after a search
  kListRefreshView = 3,      // refill the switch list for a new view of the tree pane
  kListRefreshSwitches = 4,  // refill the switch list (its table was sorted or its dates changed)
  kListRefreshHistory = 5,   // refill the history list (a search ended or the date bar moved)
  kListRefreshAlerts = 6,    // refill the alert list
  kListRefreshAlertsSorted = 7,
};
// The param of kListRefreshAll when the tables were rebuilt from the engine's files just before.
inline constexpr int64_t kListRefreshRebuilt = -2;

}  // namespace kestrin
