#pragma once
// The commands of the main menu, the toolbar and the accelerators, by their ids. The main window
// hands each to the command handler; the core enables and greys them by these ids.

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

// The context commands of the panes' menus that the main menu also runs, or that the tree pane
// handles itself.
enum PaneCommandId : uint32_t {
  kCmdGroupRename = 5502,        // tree: rename the group
  kCmdGroupNewSwitch = 5504,     // tree: register a hub in the group
  kCmdGroupDelete = 5505,        // tree: delete the group
  kCmdSwitchDetails = 5511,      // switch list: the hub's details
  kCmdSwitchEdit = 5513,         // switch list: change the hub's settings
  kCmdRegisterNormal = 5521,     // alert list: make the selected devices regular
  kCmdDeviceDetails = 5531,      // linked devices: the device's details
  kCmdPrinterUpsDetails = 5532,  // linked devices: a printer's or UPS's details
  kCmdDeviceEdit = 5535,         // linked devices: the device's settings
};

// The parameter with which the engine link asks for the progress dialog of a manual search that
// already runs (no guards, nothing sent).
inline constexpr int64_t kSearchAlreadyRunning = 999999;

}  // namespace kestrin
