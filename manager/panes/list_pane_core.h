#pragma once
// The list pane's core: the rows of its three lists (the hubs of the tree's view, the searches of
// the date bar's month, the alert devices), the selection of each (kept as ids in the view state,
// so that every refill selects the row of the stored id again), what the user's actions on them
// do, and their context commands: hub details, port map, change, move and delete, the CSV export,
// the new devices of a search, and making alert devices regular. It tells the info pane
// (manager/panes/info_pane_core.h) what to show. The Qt pane (manager/qt/list_pane.h) shows the
// rows through ListPaneView and hands every user action here. GUI thread.
//
// What the three lists share is in list_pane_core.cpp; each list's fill, selection and commands
// are in its own file: switch_list_pane.cpp, history_list_pane.cpp, alert_list_pane.cpp.

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "manager/pane_refresh.h"
#include "manager/panes/pane_menus.h"
#include "manager/views/alert_list.h"
#include "manager/views/history_list.h"
#include "manager/views/switch_list.h"

namespace kestrin {

struct Manager;
class InfoPaneCore;

// The list pane's lists as the core uses them; `tab` is a ListPaneTab.
class ListPaneView {
 public:
  virtual ~ListPaneView() = default;
  // The rows of the list changed: show them anew, none selected.
  virtual void ListReset(int tab) = 0;
  // Selects `row` alone, gives it the focus mark and scrolls it into view; -1 selects none.
  virtual void ListSelect(int tab, int row) = 0;
  // Adds `row` to the selection (the alert list selects several).
  virtual void ListAddToSelection(int tab, int row) = 0;
  virtual void ListSelectAll(int tab) = 0;
  // The selected rows in ascending order, and the row with the focus mark (-1 none).
  virtual std::vector<int> ListSelectedRows(int tab) const = 0;
  virtual int ListFocusedRow(int tab) const = 0;
  virtual void ListScrollToColumn(int tab, int column) = 0;
  virtual void SetSortIndicator(int tab, int column, bool descending) = 0;
  // Sentences shown over the alert list, of the stored lists that the last search left alone,
  // could not write or found full; "" shows none.
  virtual void SetAlertListNotice(std::u16string_view text) = 0;
  // Shows a context menu at the cursor and returns the command chosen, or 0.
  virtual uint32_t PopupMenu(const std::vector<PopupItem>& items) = 0;
};

// Fill modes: kFillKeep keeps what depends on the list, kFillClear also empties it.
inline constexpr int kFillKeep = 0;
inline constexpr int kFillClear = -1;

// The delay after a hub's deletion before the alert list is read again: the engine's time to take
// the hub's devices out of it.
inline constexpr int kAlertReloadDelayMs = 2500;

// Reads the alert list again once the engine had that time, on the GUI thread, and has the list
// pane show it with no alert device selected.
void AlertListReloadLater(Manager& manager);

class ListPaneCore {
 public:
  ListPaneCore(Manager& manager, ListPaneView& view);

  void SetInfoPane(InfoPaneCore* info) { info_ = info; }
  // Which hubs the tree's view shows; without it, those SwitchInView of the tree pane keeps.
  void SetViewFilter(std::function<bool(uint16_t groupId, uint16_t switchId)> inView) {
    inView_ = std::move(inView);
  }

  // The pane was made: sort arrows, the history and alert lists filled.
  void Create();
  // A refresh request (ListRefresh).
  void Refresh(int what, int64_t param);
  // A context command on a row of the switch list (-1: its first selected row), the scan id of a
  // history row, or 0; IDM_SELECT_ALL selects every alert row.
  void Command(uint32_t command, int64_t item);

  // The fills. FillSwitchList returns the row of the selected hub, or -1.
  int FillSwitchList(int mode, bool tellInfoPane);
  int FillHistoryList(int mode);
  int FillAlertList(int mode);

  // The user's actions. `tab` is the list acted on.
  void TabChanged(int tab);
  void FocusReceived(int tab);
  void RowChosen(int tab, int row);  // click, key release: the selection handler
  void EmptySpaceClicked(int tab);
  void EnterPressed(int tab);
  void RowDoubleClicked(int tab, int row);
  void RowRightClicked(int tab, int row);
  void ColumnClicked(int tab, int column);

  // Whether the list's selected row carries the selection stored in the view state.
  bool SelectionShown(int tab) const;

  const std::vector<SwitchListRow>& Switches() const { return switches_; }
  const std::vector<HistoryListRow>& History() const { return history_; }
  const std::vector<AlertListRow>& Alerts() const { return alerts_; }

  // Makes the selected alert devices regular (command kCmdMakeRegular after its confirmation).
  void ClearAlertDevices();

 private:
  void SelectionHandler(int tab, int row);
  bool InView(uint16_t groupId, uint16_t switchId) const;

  // The switch list.
  void OnSwitchSelect(int row);
  void SwitchSelectionLost();
  void SwitchCommand(uint32_t command, int64_t item);
  void SwitchChange(uint16_t switchId);
  void SwitchKeep(uint16_t switchId);
  void SwitchMove(uint16_t switchId);
  void SwitchDelete(uint16_t switchId);

  // The history list.
  void OnHistorySelect(int row);

  // The alert list.
  void OnAlertSelect(int row);
  // The row of the selected alert device (DeviceChoice::Selects), or -1.
  int SelectedAlertRow() const;

  Manager& manager_;
  ListPaneView& view_;
  InfoPaneCore* info_ = nullptr;
  std::function<bool(uint16_t, uint16_t)> inView_;
  std::vector<SwitchListRow> switches_;
  std::vector<HistoryListRow> history_;
  std::vector<AlertListRow> alerts_;
  // The row whose selection was handled last, per list: a handler does nothing for it again.
  int handledRow_[kListTabCount] = {-1, -1, -1};
};

// The hub that leaves its group: the slots after it move down by one, the last slot in use is
// zeroed and the group's count drops. Returns the hub's group id, or -1 when no group holds it.
int SwitchSlotRemove(ControlRecord& record, uint16_t switchId);

// Removes the hub from its group, writes the settings record whole and tells the engine ("S4F").
// Returns false when no group holds the hub or the record could not be written (then nothing
// changed and nothing was sent).
bool RemoveSwitchFromGroup(Manager& manager, uint16_t switchId);

}  // namespace kestrin
