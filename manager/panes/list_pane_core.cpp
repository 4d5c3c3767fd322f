#include "manager/panes/list_pane_core.h"

#include "common/res_string.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/panes/info_pane_core.h"
#include "manager/panes/list_rows.h"
#include "manager/panes/tree_pane.h"
#include "manager/tables/view_tables.h"
#include "manager/views/sort_choice.h"
#include "manager/window/main_menu.h"

namespace kestrin {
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

bool ListPaneCore::SelectionShown(int tab) const {
  const ViewStateBlock& view = manager_.view;
  for (const int row : view_.ListSelectedRows(tab)) {
    const size_t r = static_cast<size_t>(row);
    switch (tab) {
      case kListTabSwitches:
        if (r < switches_.size() && switches_[r].switchId == view.selectedSwitchId) return true;
        break;
      case kListTabHistory:
        if (r < history_.size() && history_[r].scanId == StoredId(view.selectedScanId)) return true;
        break;
      case kListTabAlerts:
        if (r < alerts_.size() &&
            manager_.chosen.alert.Selects(view.selectedAlertKey, alerts_[r].storedKey)) {
          return true;
        }
        break;
      default:
        break;
    }
  }
  return false;
}

// --- the selection handler ---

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
  if (tab == kListTabSwitches) Command(kCmdSwitchDetails, -1);
}

void ListPaneCore::RowDoubleClicked(int tab, int row) {
  view_.ListSelect(tab, row);
  SelectionHandler(tab, row);
  if (tab == kListTabSwitches) Command(kCmdSwitchDetails, -1);
}

void ListPaneCore::RowRightClicked(int tab, int row) {
  if (row < 0) return;
  if (tab == kListTabAlerts) {
    view_.ListAddToSelection(tab, row);
  } else {
    view_.ListSelect(tab, row);
  }
  // A search that found no new device has nothing to show: the click ends before the selection
  // handler fills the scan detail.
  if (tab == kListTabHistory &&
      (static_cast<size_t>(row) >= history_.size() || !history_[row].newDevices)) {
    return;
  }
  SelectionHandler(tab, row);
  const bool searching = (manager_.link.engineStatus & kEngineSearching) != 0;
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
      items = HistoryListMenu(searching);
      item = history_[row].scanId;
      break;
    default:
      items = AlertListMenu(searching);
      break;
  }
  const uint32_t command = view_.PopupMenu(items);
  if (command == 0) return;
  if (PaneCommandNeedsEngine(command) && (manager_.link.engineStatus & kEnginePresent) == 0) {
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
  ShowSortMarks(manager_);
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
    case kCmdSwitchDetails:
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

}  // namespace kestrin
