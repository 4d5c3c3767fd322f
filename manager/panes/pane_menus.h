#pragma once
// The context menus of the tree's group nodes, of the list pane's three lists and of the info
// pane's linked-device list and scan detail: their items in order, and which are greyed by what the
// manager knows when the menu opens. The Qt layer shows them in the menus' look
// (manager/qt/menu_style.h) and hands the chosen command back to the pane.

#include <cstdint>
#include <vector>

#include "manager/command_ids.h"

namespace kestrin {

// One item; command 0 is a separator.
struct PopupItem {
  uint32_t command = 0;
  const char16_t* text = nullptr;
  bool greyed = false;
};

// A group node's menu: rename, register a hub (newSwitch: the group and the site have room), and
// delete (deleteGroup: no search runs).
std::vector<PopupItem> GroupTreeMenu(bool newSwitch, bool deleteGroup);

// The switch list's menu. searchRunning: the engine runs a manual or timer search.
std::vector<PopupItem> SwitchListMenu(bool searchRunning, bool virtualHub, bool segmentView);
std::vector<PopupItem> HistoryListMenu(bool searchRunning);
std::vector<PopupItem> AlertListMenu(bool searchRunning);
// The linked-device list's menu for a device: its details item names the printer dialog for a
// printer or UPS.
struct DeviceMenuState {
  bool printerOrUps = false;
  bool hostResourcesOn = false;  // the device's host-resource collection is on
  bool diskReports = false;      // S.M.A.R.T. information is available
  bool searchRunning = false;
};
std::vector<PopupItem> DeviceListMenu(const DeviceMenuState& state);
std::vector<PopupItem> ScanDetailMenu(bool searchRunning);

// Whether a context command of the list pane needs the engine (without it message 2003).
bool PaneCommandNeedsEngine(uint32_t command);

}  // namespace kestrin
