#pragma once
// The context menus of the list pane's three lists and of the info pane's linked-device list and
// scan detail: their items in order, and which are greyed by what the manager knows when the menu
// opens. The Qt layer shows them in the menus' look (manager/qt/menu_style.h) and hands the chosen
// command back to the pane.

#include <cstdint>
#include <vector>

namespace kestrin {

// The panes' context commands (and the info pane's request to show the strip of the list pane's
// tab, kPaneShowStrip).
enum PaneMenuCommand : uint32_t {
  kPaneShowStrip = 1,
  kCmdSwitchDetailsView = 5511,   // the hub's details
  kCmdPortMap = 5512,             // the hub's port map
  kCmdSwitchChange = 5513,        // change the hub's settings
  kCmdSwitchReselect = 5514,      // keep the hub selected after its table was rebuilt
  kCmdSwitchExport = 5515,        // save the hub's devices as CSV
  kCmdSwitchMove = 5516,          // move the hub to another group
  kCmdSwitchDelete = 5517,        // delete the hub
  kCmdScanNewDevices = 5518,      // the new devices of a search
  kCmdScanHubNewDevices = 5519,   // the new devices of a search on one hub
  kCmdMakeRegular = 5521,         // make the selected alert devices regular
  kCmdDeviceDetailsView = 5531,   // a device's details
  kCmdPrinterDetailsView = 5532,  // a printer's or UPS's details
  kCmdDeviceResources = 5533,     // a device's host resources
  kCmdDiskTool = 5534,            // the S.M.A.R.T. disk tool
  kCmdDeviceSettings = 5535,      // a device's settings
  kCmdDeviceRoute = 5536,         // the route map of a device
  kCmdDeviceConnections = 5537,   // a device's connections (the route map)
};

// One item; command 0 is a separator.
struct PopupItem {
  uint32_t command = 0;
  const char16_t* text = nullptr;
  bool greyed = false;
};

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
