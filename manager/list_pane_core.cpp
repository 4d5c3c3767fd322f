#include "manager/list_pane_core.h"

#include <algorithm>
#include <cstring>

#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "manager/alert_clear.h"
#include "manager/command_handler.h"
#include "manager/command_ids.h"
#include "manager/devices_csv.h"
#include "manager/info_pane_core.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/registration_save.h"
#include "manager/sort_commands.h"
#include "manager/tree_pane.h"
#include "manager/view_sorts.h"

namespace kestrin {
namespace {

bool Searching(const Manager& manager) {
  return (manager.link.engineStatus & kEngineSearching) != 0;
}

bool EnginePresent(const Manager& manager) {
  return (manager.link.engineStatus & kEnginePresent) != 0;
}

template <class Row, class Id>
int RowOf(const std::vector<Row>& rows, Id Row::*field, int64_t id) {
  for (size_t i = 0; i < rows.size(); ++i) {
    if (static_cast<int64_t>(rows[i].*field) == id) return static_cast<int>(i);
  }
  return -1;
}

// The selected ids as the view state keeps them (-1 none); scan ids and device keys are stored
// in signed words.
int64_t Stored(int32_t id) {
  return id == -1 ? -1 : static_cast<int64_t>(static_cast<uint32_t>(id));
}

}  // namespace

ListPaneCore::ListPaneCore(Manager& manager, ListPaneView& view) : manager_(manager), view_(view) {}

bool ListPaneCore::InView(uint16_t groupId, uint16_t switchId) const {
  return inView_ ? inView_(groupId, switchId) : SwitchInView(manager_, groupId, switchId);
}

void ListPaneCore::Create() {
  const ViewStateBlock& view = manager_.view;
  view_.SetSortIndicator(kListTabSwitches, view.switchSortColumn, view.switchSortDirection != 0);
  view_.SetSortIndicator(kListTabAlerts, view.alertSortColumn, view.alertSortDirection != 0);
  FillHistoryList(kFillClear);
  FillAlertList(kFillClear);
}

void ListPaneCore::Refresh(int what, int64_t param) {
  const bool viewChosen = manager_.view.shownGroupId != 0;
  switch (what) {
    case kListRefreshEmpty:
      switches_.clear();
      handledRow_[kListTabSwitches] = -1;
      view_.ListReset(kListTabSwitches);
      if (info_ != nullptr) {
        info_->Empty(kInfoLinkedDevices);
        info_->Empty(kInfoSwitchHistory);
      }
      break;
    case kListRefreshAll:
      if (viewChosen) FillSwitchList(kFillKeep, false);
      FillHistoryList(kFillKeep);
      FillAlertList(kFillKeep);
      manager_.ui.RefreshPane(Pane::kInfo, kInfoRefreshAll, kInfoRebuild);
      break;
    case kListRefreshView:
      if (viewChosen) FillSwitchList(kFillClear, true);
      break;
    case kListRefreshSwitches:
      if (viewChosen) FillSwitchList(kFillKeep, false);
      break;
    case kListRefreshHistory:
      FillHistoryList(kFillKeep);
      break;
    case kListRefreshAlerts:
    case kListRefreshAlertsSorted:
      FillAlertList(param == kFillClear ? kFillClear : kFillKeep);
      break;
    default:
      break;
  }
}

int ListPaneCore::FillSwitchList(int mode, bool tellInfoPane) {
  if (mode == kFillClear && info_ != nullptr) {
    info_->Empty(kInfoLinkedDevices);
    info_->Empty(kInfoSwitchHistory);
  }
  switches_ = SwitchListRows(
      manager_.tables.switches, manager_.record,
      [this](uint16_t groupId, uint16_t switchId) { return InView(groupId, switchId); });
  handledRow_[kListTabSwitches] = -1;
  view_.ListReset(kListTabSwitches);
  const ViewStateBlock& view = manager_.view;
  view_.SetSortIndicator(kListTabSwitches, view.switchSortColumn, view.switchSortDirection != 0);
  const int row = RowOf(switches_, &SwitchListRow::switchId, view.selectedSwitchId);
  if (row < 0) {
    if (view.selectedSwitchId != -1) SwitchSelectionLost();
    return -1;
  }
  view_.ListSelect(kListTabSwitches, row);
  handledRow_[kListTabSwitches] = row;
  if (tellInfoPane) manager_.ui.RefreshPane(Pane::kInfo, kInfoRefreshLinkedDevices, kInfoRebuild);
  return row;
}

void ListPaneCore::SwitchSelectionLost() {
  if (info_ != nullptr) {
    info_->Empty(kInfoLinkedDevices);
    info_->Empty(kInfoSwitchHistory);
  }
  manager_.ui.SetCommandEnabled(IDM_DEVICE_ADMINS, false);
  manager_.view.selectedSwitchId = -1;
}

int ListPaneCore::FillHistoryList(int mode) {
  history_ = HistoryListLoad(manager_.folders.settings.applicationLog, manager_.dateFilter);
  handledRow_[kListTabHistory] = -1;
  view_.ListReset(kListTabHistory);
  if (mode == kFillClear && info_ != nullptr) info_->Empty(kInfoScanDetail);
  const int row = RowOf(history_, &HistoryListRow::scanId, Stored(manager_.view.selectedScanId));
  if (row < 0) {
    manager_.view.selectedScanId = -1;
    if (info_ != nullptr) info_->Empty(kInfoScanDetail);
    return -1;
  }
  view_.ListSelect(kListTabHistory, row);
  handledRow_[kListTabHistory] = row;
  return row;
}

int ListPaneCore::FillAlertList(int mode) {
  alerts_ = AlertListRows(manager_.tables.alerts);
  handledRow_[kListTabAlerts] = -1;
  view_.ListReset(kListTabAlerts);
  const ViewStateBlock& view = manager_.view;
  view_.SetSortIndicator(kListTabAlerts, view.alertSortColumn, view.alertSortDirection != 0);
  const int row = mode == kFillClear
                      ? -1
                      : RowOf(alerts_, &AlertListRow::deviceKey, Stored(view.selectedAlertKey));
  if (row < 0) {
    manager_.view.selectedAlertKey = -1;
    if (info_ != nullptr) info_->Empty(kInfoAlertDetail);
    return -1;
  }
  view_.ListSelect(kListTabAlerts, row);
  handledRow_[kListTabAlerts] = row;
  return row;
}

bool ListPaneCore::SelectionShown(int tab) const {
  const ViewStateBlock& view = manager_.view;
  for (const int row : view_.ListSelectedRows(tab)) {
    const size_t r = static_cast<size_t>(row);
    switch (tab) {
      case kListTabSwitches:
        if (r < switches_.size() && switches_[r].switchId == view.selectedSwitchId) return true;
        break;
      case kListTabHistory:
        if (r < history_.size() && history_[r].scanId == Stored(view.selectedScanId)) return true;
        break;
      case kListTabAlerts:
        if (r < alerts_.size() && alerts_[r].deviceKey == Stored(view.selectedAlertKey)) {
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

// --- the selection handlers ---

void ListPaneCore::SelectionHandler(int tab, int row) {
  if (tab < 0 || tab >= kListTabCount || row < 0) return;
  if (row == handledRow_[tab]) return;
  switch (tab) {
    case kListTabSwitches:
      if (static_cast<size_t>(row) >= switches_.size()) return;
      OnSwitchSelect(row);
      break;
    case kListTabHistory:
      if (static_cast<size_t>(row) >= history_.size()) return;
      OnHistorySelect(row);
      break;
    default:
      if (static_cast<size_t>(row) >= alerts_.size()) return;
      OnAlertSelect(row);
      break;
  }
  handledRow_[tab] = row;
  manager_.ui.UpdateMenus(kMenuUpdateNow);
}

void ListPaneCore::OnSwitchSelect(int row) {
  ViewStateBlock& view = manager_.view;
  view.selectedSwitchId = switches_[static_cast<size_t>(row)].switchId;
  manager_.ui.SetCommandEnabled(IDM_DEVICE_ADMINS, true);
  view.selectedLinkedKey = -1;
  BuildLinkedDeviceView(manager_);
  if (info_ != nullptr) {
    info_->FillLinkedDeviceList();
    info_->FillSwitchHistory();
  }
}

void ListPaneCore::OnHistorySelect(int row) {
  manager_.view.selectedScanId = static_cast<int32_t>(history_[static_cast<size_t>(row)].scanId);
  if (info_ != nullptr) info_->FillScanDetail();
}

void ListPaneCore::OnAlertSelect(int row) {
  manager_.view.selectedAlertKey =
      static_cast<int32_t>(alerts_[static_cast<size_t>(row)].deviceKey);
  if (info_ != nullptr) info_->FillAlertDetail();
}

// --- the user's actions ---

void ListPaneCore::FocusReceived(int tab) {
  const std::vector<int> rows = view_.ListSelectedRows(tab);
  if (rows.empty()) {
    EmptySpaceClicked(tab);
    return;
  }
  // A row whose selection was not handled yet (one the keyboard reached) is handled now.
  if (!SelectionShown(tab)) {
    handledRow_[tab] = -1;
    SelectionHandler(tab, rows.front());
  }
}

void ListPaneCore::RowChosen(int tab, int row) { SelectionHandler(tab, row); }

void ListPaneCore::EmptySpaceClicked(int tab) {
  view_.ListSelect(tab, -1);
  handledRow_[tab] = -1;
  switch (tab) {
    case kListTabSwitches:
      SwitchSelectionLost();
      break;
    case kListTabHistory:
      manager_.view.selectedScanId = -1;
      if (info_ != nullptr) info_->Empty(kInfoScanDetail);
      break;
    default:
      manager_.view.selectedAlertKey = -1;
      if (info_ != nullptr) info_->Empty(kInfoAlertDetail);
      break;
  }
  manager_.ui.UpdateMenus(kMenuUpdateNow);
}

void ListPaneCore::EnterPressed(int tab) {
  // One row stays selected: the focused one, else the first selected.
  int row = view_.ListFocusedRow(tab);
  const std::vector<int> rows = view_.ListSelectedRows(tab);
  if (row < 0 && !rows.empty()) row = rows.front();
  if (row < 0) return;
  view_.ListSelect(tab, row);
  SelectionHandler(tab, row);
  if (tab == kListTabSwitches) Command(kCmdSwitchDetailsView, -1);
}

void ListPaneCore::RowDoubleClicked(int tab, int row) {
  view_.ListSelect(tab, row);
  SelectionHandler(tab, row);
  if (tab == kListTabSwitches) Command(kCmdSwitchDetailsView, -1);
}

void ListPaneCore::RowRightClicked(int tab, int row) {
  if (row < 0) return;
  if (tab == kListTabAlerts) {
    view_.ListAddToSelection(tab, row);
  } else {
    view_.ListSelect(tab, row);
  }
  SelectionHandler(tab, row);
  const bool searching = Searching(manager_);
  std::vector<PopupItem> items;
  int64_t item = row;
  switch (tab) {
    case kListTabSwitches: {
      if (static_cast<size_t>(row) >= switches_.size()) return;
      const SwitchStatusRow* hub = manager_.tables.switches.Find(switches_[row].switchId);
      items = SwitchListMenu(searching, hub != nullptr && hub->entry.isVirtual == 1,
                             manager_.view.segmentView != 0);
      break;
    }
    case kListTabHistory:
      // A search that found no new device has nothing to show.
      if (static_cast<size_t>(row) >= history_.size() || !history_[row].newDevices) return;
      items = HistoryListMenu(searching);
      item = history_[row].scanId;
      break;
    default:
      items = AlertListMenu(searching);
      break;
  }
  const uint32_t command = view_.PopupMenu(items);
  if (command == 0) return;
  if (PaneCommandNeedsEngine(command) && !EnginePresent(manager_)) {
    manager_.ui.MessageBox(MessageKind::kWarning, ResStringText(kMsgEngineNotStarted));
    return;
  }
  Command(command, item);
}

void ListPaneCore::ColumnClicked(int tab, int column) {
  ViewStateBlock& view = manager_.view;
  SortList list;
  if (tab == kListTabSwitches) {
    if (!SwitchColumnSortable(column)) return;
    list = kSortSwitches;
  } else if (tab == kListTabAlerts) {
    if (column < 0 || column >= kAlertColumnTotal) return;
    list = kSortAlerts;
  } else {
    return;
  }
  SortColumnClick(view, list, column);
  if (list == kSortSwitches) {
    SortSwitchStatusTable(manager_);
    FillSwitchList(kFillKeep, false);
  } else {
    SortAlertTable(manager_);
    FillAlertList(kFillKeep);
  }
  view_.ListScrollToColumn(tab, column);
}

// --- the context commands ---

void ListPaneCore::Command(uint32_t command, int64_t item) {
  ManagerUi& ui = manager_.ui;
  switch (command) {
    case kCmdSwitchDetailsView:
    case kCmdPortMap:
    case kCmdSwitchChange:
    case kCmdSwitchReselect:
    case kCmdSwitchExport:
    case kCmdSwitchMove:
    case kCmdSwitchDelete:
      SwitchCommand(command, item);
      break;
    case kCmdScanNewDevices: {
      DialogParams params{static_cast<int32_t>(item), 0, 0};
      ui.RunDialog(manager_, DialogId::kDeviceAdmins, params);
      break;
    }
    case kCmdMakeRegular:
      if (ui.MessageBox(MessageKind::kConfirm, ResStringText(kMsgConfirmMakeRegular),
                        MessageButtons::kYesNo) != kAnswerYes) {
        break;
      }
      handledRow_[kListTabAlerts] = -1;
      ClearAlertDevices();
      break;
    case IDM_SELECT_ALL:
      view_.ListSelectAll(kListTabAlerts);
      ui.UpdateMenus(kMenuUpdateNow);
      break;
    default:
      return;
  }
  ui.ActivatePane(Pane::kList, false);
}

void ListPaneCore::SwitchCommand(uint32_t command, int64_t item) {
  int row = static_cast<int>(item);
  if (item == -1) {
    const std::vector<int> rows = view_.ListSelectedRows(kListTabSwitches);
    row = rows.empty() ? -1 : rows.front();
  }
  if (row < 0 || static_cast<size_t>(row) >= switches_.size()) {
    manager_.ui.MessageBox(MessageKind::kError, FormatResMessage(kMsgRowUnreadable, command, row));
    return;
  }
  const uint16_t switchId = switches_[static_cast<size_t>(row)].switchId;
  ManagerUi& ui = manager_.ui;
  DialogParams params{switchId, 0, 0};
  switch (command) {
    case kCmdSwitchDetailsView:
      ui.RunDialog(manager_, DialogId::kSwitchDetails, params);
      break;
    case kCmdPortMap:
      ui.RunDialog(manager_, DialogId::kPortMap, params);
      break;
    case kCmdSwitchChange:
      SwitchChange(switchId);
      break;
    case kCmdSwitchReselect:
      SwitchKeep(switchId);
      break;
    case kCmdSwitchExport:
      DevicesCsvSaveCommand(manager_, switchId);
      break;
    case kCmdSwitchMove:
      SwitchMove(switchId);
      break;
    default:
      SwitchDelete(switchId);
      break;
  }
}

void ListPaneCore::SwitchChange(uint16_t switchId) {
  ManagerUi& ui = manager_.ui;
  if (!EnginePresent(manager_)) {
    ui.MessageBox(MessageKind::kWarning, ResStringText(kMsgEngineNotStarted));
    return;
  }
  const ControlRecord before = manager_.record;
  DialogParams params{kEditSwitchMode, switchId, 0};
  if (ui.RunDialog(manager_, DialogId::kNewSwitch, params) != kDialogOk) return;
  ui.SetCommandEnabled(IDM_DEVICE_ADMINS, true);
  if (!RegistrationSave(manager_, before)) return;
  SwitchKeep(switchId);
  StoredChangeSend(kChangeSwitchChanged, static_cast<uint16_t>(params.first), switchId);
}

void ListPaneCore::SwitchKeep(uint16_t switchId) {
  manager_.ui.SetCommandEnabled(IDM_DEVICE_ADMINS, true);
  manager_.view.selectedSwitchId = switchId;
  BuildSwitchStatusTable(manager_);
  FillSwitchList(kFillKeep, false);
}

void ListPaneCore::SwitchMove(uint16_t switchId) {
  ManagerUi& ui = manager_.ui;
  if (manager_.tables.switches.rows.size() >= static_cast<size_t>(kMaxSwitches)) {
    ui.MessageBox(MessageKind::kWarning, ResStringText(kMsgMoveSwitchLimit));
    return;
  }
  if (GroupsInUse(manager_.record) < 2) {
    ui.MessageBox(MessageKind::kWarning, ResStringText(kMsgMoveNoOtherGroup));
    return;
  }
  const ControlRecord before = manager_.record;
  DialogParams params{0, switchId, 0};
  if (ui.RunDialog(manager_, DialogId::kMoveSwitch, params) != kDialogOk) return;
  if (!RegistrationSave(manager_, before)) return;
  view_.ListSelect(kListTabSwitches, -1);
  SwitchSelectionLost();
  BuildSwitchStatusTable(manager_);
  FillSwitchList(kFillKeep, false);
  StoredChangeSend(kChangeSwitchMoved, static_cast<uint16_t>(params.first), switchId,
                   static_cast<uint16_t>(params.third), {}, switchId);
}

void ListPaneCore::SwitchDelete(uint16_t switchId) {
  ManagerUi& ui = manager_.ui;
  if (ui.MessageBox(MessageKind::kConfirm, ResStringText(kMsgConfirmSwitchDelete),
                    MessageButtons::kYesNo) != kAnswerYes) {
    return;
  }
  // A hub cannot be deleted from a segment's list: the segment view goes off first.
  if (manager_.view.segmentView != 0) {
    Manager& manager = manager_;
    ui.Post([&manager] { MainCommandHandler(manager, IDM_SEGMENT_VIEW, 0); });
  }
  if (!RemoveSwitchFromGroup(manager_, switchId)) return;
  view_.ListSelect(kListTabSwitches, -1);
  SwitchSelectionLost();
  BuildSwitchStatusTable(manager_);
  FillSwitchList(kFillKeep, false);
  AlertReload();
}

// The engine takes the deleted hub's devices out of the alert list on "S4F"; the list is read
// again once it had the time to. The reload runs on the GUI thread like every other build of the
// tables, so nothing reads the alert table while it is rebuilt.
void ListPaneCore::AlertReload() {
  Manager& manager = manager_;
  manager_.ui.Post(
      [&manager] {
        LoadAlertTable(manager);
        manager.view.selectedAlertKey = -1;
        manager.ui.RefreshPane(Pane::kList, kListRefreshAlerts, kFillClear);
      },
      kAlertReloadDelayMs);
}

void ListPaneCore::ClearAlertDevices() {
  std::vector<uint32_t> keys;
  for (const int row : view_.ListSelectedRows(kListTabAlerts)) {
    if (static_cast<size_t>(row) < alerts_.size()) keys.push_back(alerts_[row].deviceKey);
  }
  if (keys.empty()) return;
  const ManagerFolders& folders = manager_.folders;
  const AlertClearFiles files{
      SettingsFilePath(PathArg(folders.settings.project), kAlertDeviceFileName),
      SettingsFilePath(PathArg(folders.settings.install), kDeviceListFileName)};
  uint32_t error = 0;
  bool deviceListFailed = false;
  const int result = AlertDevicesClear(files, keys, StampNowSeconds(), &error, &deviceListFailed);
  if (result < 0) {
    manager_.ui.MessageBox(MessageKind::kError,
                           FormatResMessage(kMsgExportFailed, result, error,
                                            deviceListFailed ? files.deviceList : files.alertList));
    return;
  }
  if (result == 0) return;
  LoadAlertTable(manager_);
  manager_.view.selectedAlertKey = -1;
  FillAlertList(kFillKeep);
  if (info_ != nullptr) info_->Empty(kInfoAlertDetail);
  manager_.ui.RefreshPane(Pane::kInfo, kInfoRefreshLinkedDevices, kInfoRebuild);
}

// --- the hub's removal ---

int SwitchSlotRemove(ControlRecord& record, uint16_t switchId) {
  for (int g = 0; g < GroupsInUse(record); ++g) {
    GroupRecord& group = record.groups[g];
    const int count = SwitchesInUse(group);
    for (int s = 0; s < count; ++s) {
      if (group.switches[s].switchId != switchId) continue;
      std::memmove(&group.switches[s], &group.switches[s + 1],
                   static_cast<size_t>(count - s - 1) * sizeof(SwitchSlot));
      std::memset(&group.switches[count - 1], 0, sizeof(SwitchSlot));
      group.switchCount = static_cast<uint8_t>(count - 1);
      return group.groupId;
    }
  }
  return -1;
}

bool RemoveSwitchFromGroup(Manager& manager, uint16_t switchId) {
  const ControlRecord before = manager.record;
  const int groupId = SwitchSlotRemove(manager.record, switchId);
  if (groupId < 0) return false;
  if (!RegistrationSave(manager, before)) return false;
  const auto group = static_cast<uint16_t>(groupId);
  StoredChangeSend(kChangeSwitchRemoved, group, switchId, group, {}, switchId);
  return true;
}

}  // namespace kestrin
