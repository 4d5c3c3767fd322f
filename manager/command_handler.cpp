#include "manager/command_handler.h"

#include "common/os_class.h"
#include "common/res_string.h"
#include "manager/command_ids.h"
#include "manager/devices_csv.h"
#include "manager/engine_commands.h"
#include "manager/engine_request.h"
#include "manager/help_page.h"
#include "manager/info_pane.h"
#include "manager/list_pane.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/pane_focus.h"
#include "manager/registration_commands.h"
#include "manager/sort_commands.h"

namespace kestrin {
namespace {

// Pages of the local help folder that the help commands open.
constexpr char kHelpContentsPage[] = "index.html";
constexpr char kHelpIndexPage[] = "keywords.html";
constexpr char kHelpFaqPage[] = "faq.html";
constexpr char kHelpHomePage[] = "home.html";

constexpr char16_t kAboutText[] = u"Kestrin マネージャー (quenlo)\r\nバージョン " KESTRIN_VERSION;

void RunPlainDialog(Manager& manager, DialogId dialog) {
  DialogParams params;
  manager.ui.RunDialog(manager, dialog, params);
}

void StopSearchCommand(Manager& manager) {
  if ((manager.link.engineStatus & kEngineSearching) == 0) return;
  if (manager.ui.MessageBox(MessageKind::kConfirm, ResStringText(kMsgConfirmStopSearch),
                            MessageButtons::kYesNo) != kAnswerYes) {
    return;
  }
  uint32_t error = 0;
  EngineRequestSend("S2", &error);
}

void KeywordSearchCommand(Manager& manager) {
  if (manager.link.searchCounters.devicesInTable < 1) {
    manager.ui.MessageBox(MessageKind::kWarning, ResStringText(kMsgNoDevicesShown));
  }
}

void RefreshCommand(Manager& manager) {
  if (SearchWindowRefuses(manager)) return;
  ViewTablesRebuild(manager);
  manager.ui.RefreshPane(Pane::kList, kListRefreshAll, 0);
}

void SearchConditionsCommand(Manager& manager) {
  if (SearchWindowRefuses(manager)) return;
  RunPlainDialog(manager, DialogId::kSearchConditions);
  manager.ui.RefreshPane(Pane::kList, kListRefreshAll, 0);
}

void DeviceAdminsCommand(Manager& manager) {
  if (SearchWindowRefuses(manager)) return;
  if (manager.view.selectedSwitchId == -1) {
    manager.ui.MessageBox(MessageKind::kError, ResStringText(kMsgNoSwitchSelected));
    return;
  }
  DialogParams params{0, 0};
  if (manager.ui.RunDialog(manager, DialogId::kDeviceAdmins, params) == kDialogOk) {
    manager.ui.RefreshPane(Pane::kInfo, kInfoRefreshLinkedDevices, kInfoRebuild);
  }
}

bool ListFocused(const Manager& manager, int list) { return manager.view.listFocus[list] != 0; }

// The class of the linked device with this key, or 0 when the view does not hold it.
uint8_t LinkedDeviceClass(const Manager& manager, uint32_t deviceKey) {
  for (const LinkedDeviceRow& row : manager.tables.linked.rows) {
    if (row.deviceKey == deviceKey) return row.osType;
  }
  return 0;
}

// Edit or details of the item chosen in the focused list.
void ItemCommand(Manager& manager, bool edit) {
  if (SearchWindowRefuses(manager)) return;
  ManagerUi& ui = manager.ui;
  if (ListFocused(manager, kFocusSwitchList)) {
    ui.ActivatePane(Pane::kList, false);
    ui.PaneCommand(Pane::kList, edit ? kCmdSwitchEdit : kCmdSwitchDetails, -1);
    return;
  }
  if (ListFocused(manager, kFocusLinkedDevices)) {
    ui.ActivatePane(Pane::kInfo, false);
    const int32_t key = manager.view.selectedLinkedKey;
    if (key == -1) return;
    uint32_t command = kCmdDeviceEdit;
    if (!edit) {
      const uint8_t deviceClass = LinkedDeviceClass(manager, static_cast<uint32_t>(key));
      command = deviceClass == kOsPrinter || deviceClass == kOsUps ? kCmdPrinterUpsDetails
                                                                   : kCmdDeviceDetails;
    }
    ui.PaneCommand(Pane::kInfo, command, key);
    return;
  }
  // The other lists have nothing to edit or detail: they only take the focus.
  for (const int list : {kFocusHistoryList, kFocusAlertList}) {
    if (ListFocused(manager, list)) ui.ActivatePane(Pane::kList, false);
  }
  for (const int list : {kFocusHubHistory, kFocusScanDetail, kFocusAlertDetail}) {
    if (ListFocused(manager, list)) ui.ActivatePane(Pane::kInfo, false);
  }
}

// Only the alert-device list selects all its rows; elsewhere the command is not handled.
int SelectAllCommand(Manager& manager) {
  if (!ListFocused(manager, kFocusAlertList)) return 0;
  manager.ui.ActivatePane(Pane::kList, false);
  manager.ui.PaneCommand(Pane::kList, IDM_SELECT_ALL, 0);
  return 1;
}

void SegmentViewCommand(Manager& manager) {
  const bool on = manager.view.segmentView == 0;
  manager.view.segmentView = on ? 1 : 0;
  manager.ui.Post([&manager, on] { TreeSegmentView(manager, on); });
}

}  // namespace

int MainCommandHandler(Manager& manager, uint32_t commandId, int64_t param) {
  if (SortCommand(manager, commandId) != 0) return 1;
  ManagerUi& ui = manager.ui;
  switch (commandId) {
    case IDM_NEW_GROUP:
      NewGroupCommand(manager);
      return 1;
    case IDM_NEW_SWITCH:
      NewSwitchCommand(manager);
      return 1;
    case IDM_WHITE_LIST: {
      DialogParams params;
      if (ui.RunDialog(manager, DialogId::kWhiteList, params) == kDialogOk) {
        ui.UpdateMenus(kMenuUpdateNow);
      }
      return 1;
    }
    case IDM_KEYWORD_SEARCH:
      KeywordSearchCommand(manager);
      return 1;
    case IDM_START_SEARCH:
      ManualSearchCommand(manager, param == kSearchAlreadyRunning);
      return 1;
    case IDM_STOP_SEARCH:
      StopSearchCommand(manager);
      return 1;
    case IDM_APPLY_WHITE_LIST: {
      uint32_t error = 0;
      EngineRequestSend("S420", &error);
      return 1;
    }
    case IDM_SAVE_REPORT:
      DevicesCsvSaveCommand(manager, kAllSwitches);
      return 1;
    case IDM_REPORT_SCHEDULE:
      RunPlainDialog(manager, DialogId::kReportSchedule);
      return 1;
    case IDM_EXTRACT_DISK_TOOL:
      return 1;
    case IDM_CLEAR_MESSAGES:
      ui.ClearMessageLog();
      return 1;
    case IDM_EXIT:
      ui.Post([&ui] { ui.CloseMainWindow(); });
      return 1;
    case IDM_EDIT_DEVICE:
    case IDM_ITEM_DETAILS:
      ItemCommand(manager, commandId == IDM_EDIT_DEVICE);
      return 1;
    case IDM_REGISTER_NORMAL:
      ui.PaneCommand(Pane::kList, kCmdRegisterNormal, 0);
      return 1;
    case IDM_SELECT_ALL:
      return SelectAllCommand(manager);
    case IDM_SEGMENT_VIEW:
      SegmentViewCommand(manager);
      return 1;
    case IDM_REFRESH:
      RefreshCommand(manager);
      return 1;
    case IDM_SEARCH_CONDITIONS:
      SearchConditionsCommand(manager);
      return 1;
    case IDM_ALERT_SETTINGS:
      if (!SearchWindowRefuses(manager)) RunPlainDialog(manager, DialogId::kAlertSettings);
      return 1;
    case IDM_HISTORY_DELETION:
      RunPlainDialog(manager, DialogId::kHistoryDeletion);
      return 1;
    case IDM_DEVICE_ADMINS:
      DeviceAdminsCommand(manager);
      return 1;
    case IDM_START_ENGINE:
      EngineStartCommand(manager);
      return 1;
    case IDM_STOP_ENGINE:
      EngineStopCommand(manager);
      return 1;
    case IDM_HELP_CONTENTS:
      HelpPageOpen(manager, kHelpContentsPage);
      return 1;
    case IDM_HELP_SEARCH:
      HelpPageOpen(manager, kHelpIndexPage);
      return 1;
    case IDM_HELP_FAQ:
      HelpPageOpen(manager, kHelpFaqPage);
      return 1;
    case IDM_HOME_PAGE:
      HelpPageOpen(manager, kHelpHomePage);
      return 1;
    case IDM_ABOUT:
      ui.ShowAbout(kAboutText);
      return 1;
    case IDM_ABOUT_BUTTON:
      ui.Post([&manager] { MainCommandHandler(manager, IDM_ABOUT, 0); });
      return 1;
    case IDM_SEARCH_RESULT:
      SearchResultCommand(manager);
      return 1;
    default:
      return 0;
  }
}

}  // namespace kestrin
