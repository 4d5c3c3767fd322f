#include "manager/tables/view_tables.h"

#include <utility>

#include "manager/manager.h"
#include "manager/views/aside_work.h"
#include "manager/views/view_sorts.h"

namespace kestrin {
namespace {

// The end of reading `id` of hub `switchId`, on the GUI thread.
void LinkedDeviceTake(Manager& manager, uint32_t id, int32_t switchId, bool read,
                      LinkedDeviceView& view, const std::function<void(bool)>& built) {
  LinkedDeviceBuild& build = manager.linkedBuild;
  if (id != build.asked) return;  // a newer reading was asked for
  build.taken = id;
  if (manager.view.selectedSwitchId != switchId) return;
  if (read) manager.tables.linked = std::move(view);
  if (built) built(read);
}

}  // namespace

void BuildSwitchStatusTable(Manager& manager) {
  SwitchStatusTableBuild(manager.record, manager.folders.settings.project, manager.tables.switches);
  SortSwitchStatusTable(manager);
}

void LoadAlertTable(Manager& manager) {
  AlertTableLoad(manager.folders.settings.project, manager.tables.alerts);
  SortAlertTable(manager);
}

bool BuildLinkedDeviceView(Manager& manager, std::function<void(bool replaced)> built) {
  const int32_t switchId = manager.view.selectedSwitchId;
  if (switchId < 0 || manager.tables.switches.Find(switchId) == nullptr) return false;
  LinkedDeviceBuild& build = manager.linkedBuild;
  // What the reading of another hub, or an earlier reading of this one, finds is of no use now.
  build.thread.request_stop();
  const uint32_t id = ++build.asked;
  auto readHub = [&manager, id, switchId, record = manager.record,
                  sources =
                      LinkedDeviceSources{manager.folders.settings.install, manager.folders.devs},
                  built = std::move(built)](std::stop_token stop) {
    LinkedDeviceView view;
    const bool read = LinkedDeviceViewBuild(record, switchId, sources, view, stop);
    if (stop.stop_requested()) return;
    manager.ui.Post([&manager, id, switchId, read, view = std::move(view), built]() mutable {
      LinkedDeviceTake(manager, id, switchId, read, view, built);
    });
  };
  AsideWorkStart(build.thread, readHub);
  return true;
}

bool LinkedDeviceBuildPending(const Manager& manager) {
  return manager.linkedBuild.asked != manager.linkedBuild.taken;
}

void LinkedDeviceBuildStop(Manager& manager) {
  LinkedDeviceBuild& build = manager.linkedBuild;
  AsideWorkStop(build.thread);
  // What the reading handed over before it stopped is older than any reading now.
  build.taken = ++build.asked;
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

const LinkedDeviceRow* LinkedDeviceChosen(const Manager& manager, uint32_t deviceId) {
  for (const LinkedDeviceRow& row : manager.tables.linked.rows) {
    if (manager.chosen.linked.Selects(static_cast<int32_t>(deviceId), LinkedDeviceKeyOf(row))) {
      return &row;
    }
  }
  return nullptr;
}

}  // namespace kestrin
