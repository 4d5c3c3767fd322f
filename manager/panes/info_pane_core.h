#pragma once
// The info pane's core: what its lists hold and what the user's actions on them do. It shows the
// details of the list pane's selection (manager/panes/list_pane_core.h): for the selected hub its
// linked devices and its search history, for the selected search its hubs (the scan detail), for
// the selected alert device its detail lines; it opens the device dialogs and the disk tool from
// the linked-device list, and writes the message log's title block. The Qt pane
// (manager/qt/info_pane.h) shows the rows through InfoPaneView and hands every user action here.
// GUI thread.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "manager/pane_refresh.h"
#include "manager/panes/pane_menus.h"
#include "manager/views/alert_detail.h"
#include "manager/views/hub_history.h"
#include "manager/views/linked_device_list.h"
#include "manager/views/scan_detail.h"

namespace kestrin {

struct Manager;
class ListPaneCore;

// The info pane's lists as the core uses them.
class InfoPaneView {
 public:
  virtual ~InfoPaneView() = default;
  // The rows of `window` (InfoWindow) changed: show them anew, none selected.
  virtual void ListReset(int window) = 0;
  // Selects `row` of `window` alone and scrolls it into view; -1 selects none.
  virtual void ListSelect(int window, int row) = 0;
  virtual void ListScrollToColumn(int window, int column) = 0;
  // The linked-device list's sort arrow.
  virtual void SetSortIndicator(int column, bool descending) = 0;
  // Shows the tab strip of the list pane's tab with the window of its saved tab.
  virtual void ShowStrip(int listTab) = 0;
  // Shows `window` (InfoWindow) in place of the one shown, under the strip that is shown.
  virtual void ShowWindow(int window) = 0;
  // Shows a context menu at the cursor and returns the command chosen, or 0.
  virtual uint32_t PopupMenu(const std::vector<PopupItem>& items) = 0;
};

// The tabs of the strip of each list pane tab: the switch list's strip has the linked devices,
// the hub's search history and the message log; the other two one tab each.
inline constexpr int kInfoStripTabs[kListTabCount] = {3, 1, 1};

// The window that tab `tab` of the strip of `listTab` shows, or -1 when that strip has no such
// tab.
int InfoWindowOfTab(int listTab, int tab);

// The search-history rows of the selected hub with their texts.
struct HubHistoryListRow {
  SwitchHistoryRow row;
  std::array<std::u16string, kHubHistoryColumnCount> texts;
};

class InfoPaneCore {
 public:
  InfoPaneCore(Manager& manager, InfoPaneView& view);

  // The list pane whose selection this pane details (set once both exist).
  void SetListPane(const ListPaneCore* list) { list_ = list; }

  // The pane was made: the linked-device list's sort arrow, the title block of the message log.
  void Create();
  // A refresh request (InfoRefresh).
  void Refresh(int what, int64_t param);
  // A context command (PaneCommandId) on a device key, or kPaneShowStrip.
  void Command(uint32_t command, int64_t key);

  // A tab of the shown strip was clicked: the pane's current window takes the focus.
  void StripClicked();
  // The strip of `listTab` changed to `tab`: the tab is kept in the view state and its window
  // shown and activated, so that the lists' focus flags and the menus follow it. A tab that the
  // strip does not have changes nothing and gives false.
  bool StripTabChanged(int listTab, int tab);

  // Reads the selected hub's devices anew (off the GUI thread, manager/tables/view_tables.h) and
  // fills the linked-device list once they are read. Until then the list keeps its rows, or, for a
  // hub newly selected (`newHub`), is emptied at once; it is emptied as well when no registered hub
  // is selected.
  void LinkedDevicesReload(bool newHub);
  // Sorts the linked-device view and shows it.
  void FillLinkedDeviceList();
  void FillSwitchHistory();
  void FillScanDetail();
  void FillAlertDetail();
  // Empties one window's list.
  void Empty(int window);

  // The user's actions on the linked-device list: a row chosen (its device key becomes the
  // selected one), opened (double-click or Enter), its context menu, a column header clicked.
  void LinkedSelected(int row);
  void LinkedOpened(int row);
  void LinkedContextMenu(int row);
  void LinkedColumnClicked(int column);
  // The scan detail's context menu on a row (only rows of hubs with new devices have one).
  void ScanDetailContextMenu(int row);

  const std::vector<LinkedListRow>& Linked() const { return linked_; }
  const std::vector<HubHistoryListRow>& HubHistory() const { return hubHistory_; }
  const std::vector<ScanDetailRow>& ScanDetail() const { return scanDetail_; }
  const std::vector<AlertDetailRow>& AlertDetail() const { return alertDetail_; }

  // The search and hub the scan detail's menu was opened on (dialog 424 reads them).
  uint32_t ScanDetailScanId() const { return scanDetailScanId_; }
  uint16_t ScanDetailSwitchId() const { return scanDetailSwitchId_; }

 private:
  void DeviceCommand(uint32_t command, uint32_t key);
  // Makes the row's device the selected linked device.
  void LinkedChoose(const LinkedListRow& device);

  Manager& manager_;
  InfoPaneView& view_;
  const ListPaneCore* list_ = nullptr;
  std::vector<LinkedListRow> linked_;
  std::vector<HubHistoryListRow> hubHistory_;
  std::vector<ScanDetailRow> scanDetail_;
  std::vector<AlertDetailRow> alertDetail_;
  uint32_t scanDetailScanId_ = 0;
  uint16_t scanDetailSwitchId_ = 0;
};

// The message log's title block: a blank line, "<program> - <description> <version>", a blank
// line, and the engine's standby line when it is ready.
std::vector<std::u16string> MessageLogTitleBlock(uint32_t engineStatus);

}  // namespace kestrin
