// The list pane's alert list: the alert devices of the alert table, the selected one, and making
// the selected devices regular.

#include "common/res_string.h"
#include "common/settings_files.h"
#include "common/stamp.h"
#include "common/stored_data.h"
#include "manager/link/engine_notice.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/panes/alert_clear.h"
#include "manager/panes/info_pane_core.h"
#include "manager/panes/list_pane_core.h"
#include "manager/tables/view_tables.h"

namespace kestrin {

int ListPaneCore::FillAlertList(int mode) {
  alerts_ = AlertListRows(manager_.tables.alerts);
  handledRow_[kListTabAlerts] = -1;
  view_.ListReset(kListTabAlerts);
  // An alert list the engine would not write or found full is said here, where its devices show,
  // not only in the message log that may have scrolled on.
  view_.SetAlertListNotice(ListStatesText(manager_.link.searchListStates));
  const ViewStateBlock& view = manager_.view;
  view_.SetSortIndicator(kListTabAlerts, view.alertSortColumn, view.alertSortDirection != 0);
  const int row = mode == kFillClear ? -1 : SelectedAlertRow();
  if (row < 0) {
    manager_.view.selectedAlertKey = -1;
    if (info_ != nullptr) info_->Empty(kInfoAlertDetail);
    return -1;
  }
  // The row found for an id alone is the device from now on.
  manager_.chosen.alert.Choose(alerts_[static_cast<size_t>(row)].storedKey);
  view_.ListSelect(kListTabAlerts, row);
  handledRow_[kListTabAlerts] = row;
  return row;
}

void ListPaneCore::OnAlertSelect(int row) {
  const AlertListRow& alert = alerts_[static_cast<size_t>(row)];
  manager_.view.selectedAlertKey = static_cast<int32_t>(alert.deviceKey);
  manager_.chosen.alert.Choose(alert.storedKey);
  if (info_ != nullptr) info_->FillAlertDetail();
}

int ListPaneCore::SelectedAlertRow() const {
  for (size_t i = 0; i < alerts_.size(); ++i) {
    if (manager_.chosen.alert.Selects(manager_.view.selectedAlertKey, alerts_[i].storedKey)) {
      return static_cast<int>(i);
    }
  }
  return -1;
}

// The engine takes a deleted hub's devices out of the alert list on its own ("S4F"); the list is
// read again once it had the time to. The reload runs on the GUI thread like every other build of
// the tables, so nothing reads the alert table while it is rebuilt.
void AlertListReloadLater(Manager& manager) {
  manager.ui.Post(
      [&manager] {
        LoadAlertTable(manager);
        manager.view.selectedAlertKey = -1;
        manager.ui.RefreshPane(Pane::kList, kListRefreshAlerts, kFillClear);
      },
      kAlertReloadDelayMs);
}

void ListPaneCore::ClearAlertDevices() {
  std::vector<StoredDeviceKey> keys;
  for (const int row : view_.ListSelectedRows(kListTabAlerts)) {
    if (static_cast<size_t>(row) < alerts_.size()) keys.push_back(alerts_[row].storedKey);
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

}  // namespace kestrin
