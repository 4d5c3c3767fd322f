#include "manager/qt/dialog_table.h"

#include <vector>

#include "manager/dialogs/qt/admin_list_dialog.h"
#include "manager/dialogs/qt/device_detail_dialog.h"
#include "manager/dialogs/qt/device_settings_dialogs.h"
#include "manager/dialogs/qt/group_name_dialog.h"
#include "manager/dialogs/qt/move_switch_dialog.h"
#include "manager/dialogs/qt/printer_ups_detail_dialog.h"
#include "manager/dialogs/qt/resource_info_dialog.h"
#include "manager/dialogs/qt/search_sheet_dialog.h"
#include "manager/dialogs/qt/settings_file_dialogs.h"
#include "manager/dialogs/qt/switch_detail_dialog.h"
#include "manager/dialogs/qt/switch_dialog.h"
#include "manager/dialogs/qt/white_list_dialog.h"
#include "manager/portmap/qt/port_map_dialog.h"
#include "manager/portmap/qt/route_map_dialog.h"

namespace kestrin {
namespace {

struct DialogEntry {
  DialogId dialog;
  DialogRunner run;
};

// One line per dialog; the dialogs live in manager/dialogs/qt and manager/portmap/qt.
const std::vector<DialogEntry>& DialogTable() {
  static const std::vector<DialogEntry> table = {
      {DialogId::kNewGroup, RunNewGroup},                  // group registration
      {DialogId::kRenameGroup, RunRenameGroup},            // group registration
      {DialogId::kWhiteList, RunWhiteList},                // white list
      {DialogId::kNewSwitch, RunSwitchDialog},             // hub registration and update
      {DialogId::kMoveSwitch, RunMoveSwitch},              // hub move
      {DialogId::kSearchConditions, RunSearchConditions},  // search conditions
      {DialogId::kDeviceAdmins, RunDeviceAdmins},          // administrator list
      {DialogId::kRouteMap, RunRouteMap},
      {DialogId::kPortMap, RunPortMap},  // port map of a hub
      {DialogId::kDeviceDetails, RunDeviceDetails},
      {DialogId::kPrinterDetails, RunPrinterDetails},
      {DialogId::kSwitchDetails, RunSwitchDetails},
      {DialogId::kHostResources, RunHostResources},
      {DialogId::kAlertSettings, RunAlertEnvDialog},
      {DialogId::kDeviceSettings, RunDeviceSettings},
      {DialogId::kHistoryDeletion, RunHistoryDeleteDialog},
      {DialogId::kReportSchedule, RunReportScheduleDialog},
  };
  return table;
}

}  // namespace

DialogRunner DialogRunnerFind(DialogId dialog) {
  for (const DialogEntry& entry : DialogTable()) {
    if (entry.dialog == dialog) return entry.run;
  }
  return nullptr;
}

}  // namespace kestrin
