#include "manager/panes/info_pane_core.h"

#include <cstring>

#include "common/res_string.h"
#include "common/win_format.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/panes/disk_tool.h"
#include "manager/panes/list_pane_core.h"
#include "manager/tables/view_tables.h"
#include "manager/views/sort_choice.h"
#include "manager/window/main_menu.h"

namespace kestrin {
namespace {

constexpr char16_t kProgramName[] = u"quenlo";
constexpr char16_t kProgramDescription[] = u"Kestrin マネージャー";

}  // namespace

std::vector<std::u16string> MessageLogTitleBlock(uint32_t engineStatus) {
  std::vector<std::u16string> lines = {
      u" ",
      FormatWindows(u"%s - %s %s", kProgramName, kProgramDescription, KESTRIN_VERSION),
      u" ",
  };
  if ((engineStatus & kEngineReady) != 0) {
    lines.emplace_back(ResStringText(kMsgEngineStandby));
  }
  return lines;
}

int InfoWindowOfTab(int listTab, int tab) {
  if (listTab < 0 || listTab >= kListTabCount || tab < 0 || tab >= kInfoStripTabs[listTab]) {
    return -1;
  }
  switch (listTab) {
    case kListTabHistory:
      return kInfoScanDetail;
    case kListTabAlerts:
      return kInfoAlertDetail;
    default:
      return tab == 0 ? kInfoLinkedDevices : tab == 1 ? kInfoSwitchHistory : kInfoMessageLog;
  }
}

InfoPaneCore::InfoPaneCore(Manager& manager, InfoPaneView& view) : manager_(manager), view_(view) {}

void InfoPaneCore::Create() {
  const ViewStateBlock& view = manager_.view;
  view_.SetSortIndicator(view.linkedSortColumn, view.linkedSortDirection != 0);
}

void InfoPaneCore::Refresh(int what, int64_t param) {
  switch (what) {
    case kInfoRefreshLinkedDevices:
      if (param == kInfoRebuild) {
        LinkedDevicesReload(false);
      } else {
        FillLinkedDeviceList();
      }
      break;
    case kInfoRefreshSwitchHistory:
      FillSwitchHistory();
      break;
    case kInfoRefreshAlertDetail:
      FillAlertDetail();
      break;
    case kInfoRefreshAll:
      if (param == kInfoRebuild) {
        LinkedDevicesReload(false);
      } else {
        FillLinkedDeviceList();
      }
      FillSwitchHistory();
      FillScanDetail();
      FillAlertDetail();
      break;
    default:
      break;
  }
}

void InfoPaneCore::Empty(int window) {
  switch (window) {
    case kInfoLinkedDevices:
      linked_.clear();
      break;
    case kInfoSwitchHistory:
      hubHistory_.clear();
      break;
    case kInfoScanDetail:
      scanDetail_.clear();
      break;
    case kInfoAlertDetail:
      alertDetail_.clear();
      break;
    default:
      return;
  }
  view_.ListReset(window);
}

void InfoPaneCore::LinkedDevicesReload(bool newHub) {
  const bool started = BuildLinkedDeviceView(manager_, [this](bool replaced) {
    if (replaced) FillLinkedDeviceList();
  });
  // The rows of another hub, or of no hub that could be read, go at once.
  if (newHub || !started) {
    manager_.tables.linked.rows.clear();
    FillLinkedDeviceList();
  }
}

void InfoPaneCore::FillLinkedDeviceList() {
  linked_.clear();
  ViewStateBlock& view = manager_.view;
  LinkedDeviceView& devices = manager_.tables.linked;
  // The view stays as it was built when the hub's selection went; it shows only for a hub.
  if (view.selectedSwitchId != -1 && !devices.rows.empty()) {
    for (LinkedDeviceRow& device : devices.rows) {
      device.shownDate =
          manager_.record.listDate == '1' ? device.lastUpdated : device.firstDetected;
    }
    SortLinkedDeviceView(manager_);
    linked_ = LinkedListRows(devices, manager_.record);
  }
  view_.ListReset(kInfoLinkedDevices);
  view_.SetSortIndicator(view.linkedSortColumn, view.linkedSortDirection != 0);
  view_.ListScrollToColumn(kInfoLinkedDevices, view.linkedSortColumn);
  for (size_t i = 0; i < linked_.size(); ++i) {
    if (manager_.chosen.linked.Selects(view.selectedLinkedKey, linked_[i].storedKey)) {
      manager_.chosen.linked.Choose(linked_[i].storedKey);
      view_.ListSelect(kInfoLinkedDevices, static_cast<int>(i));
      return;
    }
  }
  view.selectedLinkedKey = -1;
}

void InfoPaneCore::FillSwitchHistory() {
  const int32_t switchId = manager_.view.selectedSwitchId;
  if (switchId == -1) return;
  hubHistory_.clear();
  // A hub that is no longer registered, or no longer the one the switch list shows, has none.
  if (list_ != nullptr && list_->SelectionShown(kListTabSwitches) &&
      manager_.tables.switches.Find(switchId) != nullptr) {
    for (const SwitchHistoryRow& row :
         SwitchHistoryLoad(manager_.folders.settings.applicationLog, manager_.dateFilter,
                           static_cast<uint16_t>(switchId))) {
      hubHistory_.push_back({row, SwitchHistoryTexts(row)});
    }
  }
  view_.ListReset(kInfoSwitchHistory);
}

void InfoPaneCore::FillScanDetail() {
  const int32_t scanId = manager_.view.selectedScanId;
  if (scanId == -1) return;
  scanDetail_.clear();
  if (list_ != nullptr && list_->SelectionShown(kListTabHistory)) {
    const ManagerFolders& folders = manager_.folders;
    scanDetail_ = ScanDetailLoad(folders.settings.applicationLog, static_cast<uint32_t>(scanId),
                                 {manager_.record, manager_.tables.switches,
                                  folders.settings.project, folders.settings.install});
    if (!scanDetail_.empty()) scanDetailScanId_ = static_cast<uint32_t>(scanId);
  }
  view_.ListReset(kInfoScanDetail);
}

void InfoPaneCore::FillAlertDetail() {
  alertDetail_.clear();
  const int32_t key = manager_.view.selectedAlertKey;
  if (key != -1 && list_ != nullptr && list_->SelectionShown(kListTabAlerts)) {
    for (const AlertTableRow& record : manager_.tables.alerts.rows) {
      if (!manager_.chosen.alert.Selects(key, StoredDeviceKeyOf(record.head))) continue;
      alertDetail_ = AlertDetailRows(record, manager_.record);
      break;
    }
  }
  view_.ListReset(kInfoAlertDetail);
}

// --- the user's actions ---

void InfoPaneCore::LinkedChoose(const LinkedListRow& device) {
  manager_.view.selectedLinkedKey = static_cast<int32_t>(device.deviceKey);
  manager_.chosen.linked.Choose(device.storedKey);
}

void InfoPaneCore::LinkedSelected(int row) {
  if (row < 0 || static_cast<size_t>(row) >= linked_.size()) return;
  LinkedChoose(linked_[row]);
  manager_.ui.UpdateMenus(kMenuUpdateNow);
}

void InfoPaneCore::LinkedOpened(int row) {
  if (row < 0 || static_cast<size_t>(row) >= linked_.size()) return;
  const LinkedListRow& device = linked_[row];
  LinkedChoose(device);
  Command(device.printerOrUps ? kCmdPrinterDetails : kCmdDeviceDetails, device.deviceKey);
}

void InfoPaneCore::LinkedContextMenu(int row) {
  if (row < 0 || static_cast<size_t>(row) >= linked_.size()) return;
  const LinkedListRow chosen = linked_[row];
  const uint32_t key = chosen.deviceKey;
  const LinkedDeviceRow* device = LinkedDeviceFind(manager_.tables.linked, chosen.storedKey);
  if (device == nullptr) return;
  DeviceMenuState state;
  state.printerOrUps = IsPrinterOrUps(device->osType);
  state.hostResourcesOn = (device->hostResources & 0x01) != 0;
  state.diskReports = device->clientReports != 0;
  state.searchRunning = (manager_.link.engineStatus & kEngineSearching) != 0;
  const uint32_t command = view_.PopupMenu(DeviceListMenu(state));
  if (command == 0) return;
  LinkedChoose(chosen);
  Command(command, key);
}

void InfoPaneCore::ScanDetailContextMenu(int row) {
  if (row < 0 || static_cast<size_t>(row) >= scanDetail_.size()) return;
  const uint32_t item = scanDetail_[row].item;
  if ((item & kScanDetailNewDevices) == 0) return;
  scanDetailSwitchId_ = static_cast<uint16_t>(item & 0xFFFF);
  const uint32_t command =
      view_.PopupMenu(ScanDetailMenu((manager_.link.engineStatus & kEngineSearching) != 0));
  if (command != 0) Command(command, 0);
}

void InfoPaneCore::LinkedColumnClicked(int column) {
  if (!LinkedColumnSortable(column) || linked_.empty()) return;
  SortColumnClick(manager_.view, kSortLinked, column);
  ShowSortMarks(manager_);
  FillLinkedDeviceList();
}

// --- the tab strips ---

void InfoPaneCore::StripClicked() { manager_.ui.ActivatePane(Pane::kInfo, true); }

bool InfoPaneCore::StripTabChanged(int listTab, int tab) {
  const int window = InfoWindowOfTab(listTab, tab);
  if (window < 0) return false;
  manager_.view.infoTabs[listTab] = static_cast<uint32_t>(tab);
  view_.ShowWindow(window);
  manager_.ui.ActivatePane(Pane::kInfo, true);
  return true;
}

// --- the commands ---

void InfoPaneCore::Command(uint32_t command, int64_t key) {
  ManagerUi& ui = manager_.ui;
  switch (command) {
    case kPaneShowStrip:
      view_.ShowStrip(static_cast<int>(manager_.view.listTab));
      ui.UpdateMenus(kMenuUpdateNow);
      return;
    case kCmdScanHubNewDevices: {
      DialogParams params{static_cast<int32_t>(kScanDetailNewDevices), scanDetailSwitchId_,
                          static_cast<int32_t>(scanDetailScanId_)};
      ui.RunDialog(manager_, DialogId::kDeviceAdmins, params);
      break;
    }
    case kCmdDeviceDetails:
    case kCmdPrinterDetails:
    case kCmdDeviceResources:
    case kCmdDiskTool:
    case kCmdDeviceSettings:
    case kCmdDeviceRoute:
    case kCmdDeviceConnections:
      DeviceCommand(command, static_cast<uint32_t>(key));
      break;
    default:
      return;
  }
  ui.ActivatePane(Pane::kInfo, false);
}

void InfoPaneCore::DeviceCommand(uint32_t command, uint32_t key) {
  // A device that left the view since its row was chosen opens nothing.
  const LinkedDeviceRow* device = LinkedDeviceChosen(manager_, key);
  if (device == nullptr) return;
  ManagerUi& ui = manager_.ui;
  DialogParams params{static_cast<int32_t>(key), 0, 0};
  switch (command) {
    case kCmdDeviceDetails:
      ui.RunDialog(manager_, DialogId::kDeviceDetails, params);
      break;
    case kCmdPrinterDetails:
      ui.RunDialog(manager_, DialogId::kPrinterDetails, params);
      break;
    case kCmdDeviceResources:
      ui.RunDialog(manager_, DialogId::kHostResources, params);
      break;
    case kCmdDiskTool: {
      uint8_t mac[6];
      std::memcpy(mac, device->mac, sizeof mac);
      // A disk tool that cannot start says nothing: it is not part of this system.
      DiskToolStart(DiskToolProgram(), mac, device->octets);
      break;
    }
    case kCmdDeviceSettings:
      if (ui.RunDialog(manager_, DialogId::kDeviceSettings, params) == kDialogOk) {
        ui.RefreshPane(Pane::kInfo, kInfoRefreshLinkedDevices, kInfoRebuild);
      }
      break;
    default:
      ui.RunDialog(manager_, DialogId::kRouteMap, params);
      break;
  }
}

}  // namespace kestrin
