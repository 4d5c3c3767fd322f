#include "manager/commands/command_handler.h"

#include <cstring>

#include "common/os_class.h"
#include "common/res_string.h"
#include "manager/command_ids.h"
#include "manager/commands/registration_commands.h"
#include "manager/commands/sort_commands.h"
#include "manager/commands/white_list_lines.h"
#include "manager/help_page.h"
#include "manager/link/engine_commands.h"
#include "manager/link/engine_request.h"
#include "manager/link/search_windows.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/pane_refresh.h"
#include "manager/panes/devices_csv.h"
#include "manager/panes/list_pane_core.h"
#include "manager/panes/tree_pane.h"
#include "manager/tables/view_tables.h"
#include "manager/window/pane_focus.h"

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

// The engine takes the devices the white list names out of the alert list on "S42" and answers
// once it has (manager/link/engine_notice.h reads the lists again then). Lines no device could
// ever match (a MAC written with separators, for one) would be passed over without a word: the
// message log counts and names them.
void ApplyWhiteListCommand(Manager& manager) {
  uint32_t error = 0;
  if (EngineRequestSend("S420", &error) != 0) return;
  WhiteListUnusableLog(manager);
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
  char siteName[sizeof manager.record.siteName];
  std::memcpy(siteName, manager.record.siteName, sizeof siteName);
  RunPlainDialog(manager, DialogId::kSearchConditions);
  // A new site name (saved: a record that could not be written is taken back) shows in the site
  // combo and, a moment later, on the tree's root.
  if (std::memcmp(siteName, manager.record.siteName, sizeof siteName) != 0) {
    manager.ui.UpdateMenus(kMenuUpdateRefillSite);
    TreeSiteName(manager);
  }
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

// The class of the selected linked device, or 0 when the view does not hold it.
uint8_t LinkedDeviceClass(const Manager& manager, uint32_t deviceKey) {
  const LinkedDeviceRow* row = LinkedDeviceChosen(manager, deviceKey);
  return row == nullptr ? 0 : row->osType;
}

// Edit or details of the item chosen in the focused list.
void ItemCommand(Manager& manager, bool edit) {
  if (SearchWindowRefuses(manager)) return;
  ManagerUi& ui = manager.ui;
  if (ListFocused(manager, kFocusSwitchList)) {
    ui.ActivatePane(Pane::kList, false);
    ui.PaneCommand(Pane::kList, edit ? kCmdSwitchChange : kCmdSwitchDetails, -1);
    return;
  }
  if (ListFocused(manager, kFocusLinkedDevices)) {
    ui.ActivatePane(Pane::kInfo, false);
    const int32_t key = manager.view.selectedLinkedKey;
    if (key == -1) return;
    uint32_t command = kCmdDeviceSettings;
    if (!edit) {
      const uint8_t deviceClass = LinkedDeviceClass(manager, static_cast<uint32_t>(key));
      command = deviceClass == kOsPrinter || deviceClass == kOsUps ? kCmdPrinterDetails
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

// Tab: the focus moves on from what has it, tree -> list -> info -> site combo -> tree.
void NextPaneCommand(ManagerUi& ui) {
  switch (NextFocusTarget(ui.FocusedTarget())) {
    case FocusTarget::kTree:
      ui.ActivatePane(Pane::kTree, true);
      return;
    case FocusTarget::kList:
      ui.ActivatePane(Pane::kList, true);
      return;
    case FocusTarget::kInfo:
      ui.ActivatePane(Pane::kInfo, true);
      return;
    case FocusTarget::kSiteCombo:
      ui.FocusSiteCombo();
      return;
  }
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
    case IDM_APPLY_WHITE_LIST:
      ApplyWhiteListCommand(manager);
      return 1;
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
      ui.PaneCommand(Pane::kList, kCmdMakeRegular, 0);
      return 1;
    case IDM_SELECT_ALL:
      return SelectAllCommand(manager);
    case IDM_SEGMENT_VIEW:
      SegmentViewSwitch(manager, manager.view.segmentView == 0);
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
    case IDM_NEXT_PANE:
      NextPaneCommand(ui);
      return 1;
    case IDM_SITE_COMBO:
      ui.FocusSiteCombo();
      return 1;
    default:
      return 0;
  }
}

}  // namespace kestrin
