#pragma once
// The commands of the main menu, the toolbar and the accelerators, and the context commands of the
// panes, by their ids: one definition for every part of the manager. The main window hands each
// menu command to the command handler (manager/commands/command_handler.h); the core enables,
// greys and retitles them by these ids.

#include <cstdint>

namespace kestrin {

enum CommandId : uint32_t {
  IDM_NEW_GROUP = 5001,
  IDM_NEW_SWITCH = 5002,
  IDM_WHITE_LIST = 5003,
  IDM_KEYWORD_SEARCH = 5004,
  IDM_START_SEARCH = 5005,
  IDM_STOP_SEARCH = 5006,
  IDM_APPLY_WHITE_LIST = 5007,
  IDM_SAVE_REPORT = 5008,
  IDM_REPORT_SCHEDULE = 5009,
  IDM_EXTRACT_DISK_TOOL = 5010,
  IDM_CLEAR_MESSAGES = 5011,
  IDM_EXIT = 5012,
  IDM_EDIT_DEVICE = 5021,
  IDM_ITEM_DETAILS = 5022,
  IDM_REGISTER_NORMAL = 5025,
  IDM_SELECT_ALL = 5026,
  IDM_SORT_SWITCH = 5031,  // 5031..5037: the switch list's sort columns and directions
  IDM_SORT_ALERT = 5038,   // 5038..5045: the alert list's
  IDM_SORT_DEVICE = 5046,  // 5046..5053: the linked-device list's
  IDM_SEGMENT_VIEW = 5054,
  IDM_REFRESH = 5055,
  IDM_SEARCH_CONDITIONS = 5061,
  IDM_ALERT_SETTINGS = 5062,
  IDM_HISTORY_DELETION = 5064,
  IDM_DEVICE_ADMINS = 5066,
  IDM_START_ENGINE = 5071,
  IDM_STOP_ENGINE = 5072,
  IDM_NEW_DEVICES = 5073,  // 5073..5084: the new-device periods
  IDM_HELP_CONTENTS = 5091,
  IDM_HELP_SEARCH = 5092,
  IDM_HELP_FAQ = 5093,
  IDM_HOME_PAGE = 5094,
  IDM_ABOUT = 5095,
  IDM_SEARCH_RESULT = 5261,  // internal: show the result of a finished manual search
  IDM_NEXT_PANE = 5301,
  IDM_SITE_COMBO = 5302,
  IDM_ABOUT_BUTTON = 236,  // a button that asks for IDM_ABOUT
};

// The context commands of the panes' menus, which the panes carry out themselves (the main menu
// hands some of them to a pane), and the info pane's request to show the strip of the list pane's
// tab (kPaneShowStrip).
enum PaneCommandId : uint32_t {
  kPaneShowStrip = 1,
  kCmdGroupRename = 5502,        // tree: rename the group
  kCmdGroupNewSwitch = 5504,     // tree: register a hub in the group
  kCmdGroupDelete = 5505,        // tree: delete the group
  kCmdSwitchDetails = 5511,      // switch list: the hub's details
  kCmdPortMap = 5512,            // switch list: the hub's port map
  kCmdSwitchChange = 5513,       // switch list: change the hub's settings
  kCmdSwitchReselect = 5514,     // switch list: keep the hub selected after its table was rebuilt
  kCmdSwitchExport = 5515,       // switch list: save the hub's devices as CSV
  kCmdSwitchMove = 5516,         // switch list: move the hub to another group
  kCmdSwitchDelete = 5517,       // switch list: delete the hub
  kCmdScanNewDevices = 5518,     // history list: the new devices of a search
  kCmdScanHubNewDevices = 5519,  // scan detail: the new devices of a search on one hub
  kCmdMakeRegular = 5521,        // alert list: make the selected devices regular
  kCmdDeviceDetails = 5531,      // linked devices: the device's details
  kCmdPrinterDetails = 5532,     // linked devices: a printer's or UPS's details
  kCmdDeviceResources = 5533,    // linked devices: the device's host resources
  kCmdDiskTool = 5534,           // linked devices: the S.M.A.R.T. disk tool
  kCmdDeviceSettings = 5535,     // linked devices: the device's settings
  kCmdDeviceRoute = 5536,        // linked devices: the route map of a device
  kCmdDeviceConnections = 5537,  // linked devices: a device's connections (the route map)
};

// The parameter with which the engine link asks for the progress dialog of a manual search that
// already runs (no guards, nothing sent).
inline constexpr int64_t kSearchAlreadyRunning = 999999;

}  // namespace kestrin
