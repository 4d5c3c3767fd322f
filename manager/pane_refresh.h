#pragma once
// What the core asks a pane to reload (ManagerUi::RefreshPane), and the lists and windows those
// requests name. The tree pane (manager/panes/tree_pane.h) chooses the view; the list pane
// (manager/panes/list_pane_core.h) shows three lists under a tab strip: the switching hubs of the
// view chosen in the tree pane (the switch status table), the search history of the date bar's
// month, and the alert devices (the alert table); the info pane (manager/panes/info_pane_core.h)
// shows the details of the list pane's selection under one of three tab strips (one per list pane
// tab): for the switch list the linked devices, the hub's search history and the message log; for
// the history list the scan detail; for the alert list the alert detail. The Qt panes
// (manager/qt/tree_pane.h, list_pane.h, info_pane.h) hand each request to their core.

#include <cstdint>

namespace kestrin {

// What a refresh of the tree pane does (RefreshPane(Pane::kTree, what, param)).
enum TreeRefresh : int {
  kTreeRefreshNothing = 1,
  kTreeRefreshReselect = 2,  // param kRefreshQuiet: without activating the pane
  kTreeRefreshSegments = 3,  // rebuild the segment tree
};
inline constexpr int64_t kRefreshQuiet = 1;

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

// The info windows, in the order of the list focus flags that follow the list pane's three
// (manager/window/pane_focus.h), and the message log.
enum InfoWindow : int {
  kInfoLinkedDevices = 0,
  kInfoSwitchHistory = 1,
  kInfoMessageLog = 2,
  kInfoScanDetail = 3,
  kInfoAlertDetail = 4,
  kInfoWindowCount = 5,
};

// What a refresh of the info pane reloads (RefreshPane(Pane::kInfo, what, param)).
enum InfoRefresh : int {
  kInfoRefreshLinkedDevices = 2,  // param 1: rebuild the linked-device view first
  kInfoRefreshSwitchHistory = 3,
  kInfoRefreshAlertDetail = 5,
  kInfoRefreshAll = 6,  // param 1: empty and rebuild the linked-device view, then refill all
};
// The param of kInfoRefreshLinkedDevices and kInfoRefreshAll that rebuilds the linked-device view.
inline constexpr int64_t kInfoRebuild = 1;

}  // namespace kestrin
