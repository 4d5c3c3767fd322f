#pragma once
// The info pane's side in the core: what its refreshes reload. The pane (manager/qt/info_pane.h)
// shows the details of the list pane's selection under one of three tab strips (one per list
// pane tab): for the switch list the linked devices, the hub's search history and the message
// log; for the history list the scan detail; for the alert list the alert detail.

#include <cstdint>

namespace kestrin {

// The info windows, in the order of the list focus flags that follow the list pane's three
// (manager/pane_focus.h), and the message log.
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
