// The list pane's switch list: the hubs of the tree's view, the selected hub, and the hub's
// context commands (details, port map, change, move, delete and the CSV export).

#include <cstring>

#include "common/res_string.h"
#include "common/stored_data.h"
#include "manager/link/registration_save.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/panes/devices_csv.h"
#include "manager/panes/info_pane_core.h"
#include "manager/panes/list_pane_core.h"
#include "manager/panes/list_rows.h"
#include "manager/panes/tree_pane.h"
#include "manager/tables/view_tables.h"

namespace kestrin {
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
  const int row = RowOfId(switches_, &SwitchListRow::switchId, view.selectedSwitchId);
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

void ListPaneCore::OnSwitchSelect(int row) {
  ViewStateBlock& view = manager_.view;
  view.selectedSwitchId = switches_[static_cast<size_t>(row)].switchId;
  manager_.ui.SetCommandEnabled(IDM_DEVICE_ADMINS, true);
  view.selectedLinkedKey = -1;
  if (info_ != nullptr) {
    info_->LinkedDevicesReload(true);
    info_->FillSwitchHistory();
  }
}

// --- the context commands ---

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
    case kCmdSwitchDetails:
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
  if ((manager_.link.engineStatus & kEnginePresent) == 0) {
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
  // A hub that could not be removed leaves everything as it was, the segment view included.
  if (!RemoveSwitchFromGroup(manager_, switchId)) return;
  // The segments were made from the hubs as they were: the segment view goes off, as its menu
  // item would turn it off, before the tree is shown again.
  if (manager_.view.segmentView != 0) SegmentViewSwitch(manager_, false);
  view_.ListSelect(kListTabSwitches, -1);
  SwitchSelectionLost();
  BuildSwitchStatusTable(manager_);
  FillSwitchList(kFillKeep, false);
  AlertListReloadLater(manager_);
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
