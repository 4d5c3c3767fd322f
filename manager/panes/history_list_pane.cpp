// The list pane's history list: the searches of the date bar's month and the selected search.

#include "manager/manager.h"
#include "manager/panes/info_pane_core.h"
#include "manager/panes/list_pane_core.h"
#include "manager/panes/list_rows.h"

namespace kestrin {

int ListPaneCore::FillHistoryList(int mode) {
  history_ = HistoryListLoad(manager_.folders.settings.applicationLog, manager_.dateFilter);
  handledRow_[kListTabHistory] = -1;
  view_.ListReset(kListTabHistory);
  if (mode == kFillClear && info_ != nullptr) info_->Empty(kInfoScanDetail);
  const int row =
      RowOfId(history_, &HistoryListRow::scanId, StoredId(manager_.view.selectedScanId));
  if (row < 0) {
    manager_.view.selectedScanId = -1;
    if (info_ != nullptr) info_->Empty(kInfoScanDetail);
    return -1;
  }
  view_.ListSelect(kListTabHistory, row);
  handledRow_[kListTabHistory] = row;
  return row;
}

void ListPaneCore::OnHistorySelect(int row) {
  manager_.view.selectedScanId = static_cast<int32_t>(history_[static_cast<size_t>(row)].scanId);
  if (info_ != nullptr) info_->FillScanDetail();
}

}  // namespace kestrin
