#include "manager/view_tables.h"

#include "manager/manager.h"
#include "manager/views/view_sorts.h"

namespace kestrin {

void BuildSwitchStatusTable(Manager& manager) {
  SwitchStatusTableBuild(manager.record, manager.folders.settings.project, manager.tables.switches);
  SortSwitchStatusTable(manager);
}

void LoadAlertTable(Manager& manager) {
  AlertTableLoad(manager.folders.settings.project, manager.tables.alerts);
  SortAlertTable(manager);
}

bool BuildLinkedDeviceView(Manager& manager) {
  return LinkedDeviceViewBuild(
      manager.record, manager.tables.switches, manager.view.selectedSwitchId,
      {manager.folders.settings.install, manager.folders.devs}, manager.tables.linked);
}

void ViewTablesRebuild(Manager& manager) {
  BuildSwitchStatusTable(manager);
  LoadAlertTable(manager);
}

void SortSwitchStatusTable(Manager& manager) {
  SortSwitchStatusTable(manager.tables.switches, SwitchSortOrder(manager.view, manager.record));
}

void SortAlertTable(Manager& manager) {
  SortAlertTable(manager.tables.alerts, AlertSortOrder(manager.view, manager.record));
}

void SortLinkedDeviceView(Manager& manager) {
  SortLinkedDeviceView(manager.tables.linked, LinkedSortOrder(manager.view, manager.record));
}

}  // namespace kestrin
