#include "manager/commands/sort_commands.h"

#include "manager/manager.h"
#include "manager/pane_refresh.h"
#include "manager/tables/view_tables.h"
#include "manager/window/main_menu.h"

namespace kestrin {

int SortCommand(Manager& manager, uint32_t commandId) {
  SortItem item;
  if (!SortItemOf(commandId, item)) return 0;
  SortItemChoose(manager.view, item);
  ShowSortMarks(manager);
  switch (item.list) {
    case kSortSwitches:
      SortSwitchStatusTable(manager);
      manager.ui.RefreshPane(Pane::kList, kListRefreshSwitches, 0);
      break;
    case kSortAlerts:
      SortAlertTable(manager);
      manager.ui.RefreshPane(Pane::kList, kListRefreshAlertsSorted, 0);
      break;
    case kSortLinked:
      // The info pane sorts the linked devices as it fills their list.
      manager.ui.RefreshPane(Pane::kInfo, kInfoRefreshLinkedDevices, 0);
      break;
  }
  return 1;
}

}  // namespace kestrin
