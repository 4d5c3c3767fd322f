#pragma once
// How the manager's tables (Manager::tables), from which the panes and dialogs draw, are built
// from the engine's files: the switch status table (manager/views/switch_status_table.h), the
// alert table (manager/views/alert_table.h) and the linked-device view of the selected hub
// (manager/views/linked_device_view.h). The manager never asks the engine for data; it rebuilds
// these from the files at start, after a search, on the refresh command and after registrations
// change. GUI thread, but for the reading of the linked-device view, which runs on a thread of
// its own.

#include <cstdint>
#include <functional>

#include "manager/manager.h"
#include "manager/views/linked_device_view.h"

namespace kestrin {

// Each rebuilds its table from the settings record in memory and the engine's files, then sorts
// it by the view state's sort column and direction.
void BuildSwitchStatusTable(Manager& manager);
void LoadAlertTable(Manager& manager);
// Reads the linked-device view of the hub selected in the switch list (the view state's selected
// switch id) anew, on a thread of its own (Manager::linkedBuild): a hub may carry tens of
// thousands of devices, each with a name file to read, and the window must not wait for them.
// Once read, on the GUI thread, the view replaces manager.tables.linked (unsorted: the
// linked-device list sorts it before it fills) and `built` runs with true; when the device list
// cannot be read the view stays as it was and `built` runs with false. Only the newest reading
// counts: one asked for while another runs stops that one, and a reading whose hub is no longer
// the selected one when it ends is dropped (`built` does not run). Returns false, starting
// nothing, when no hub is selected or the hub is not in the switch status table.
bool BuildLinkedDeviceView(Manager& manager, std::function<void(bool replaced)> built);
// Whether a reading was asked for whose end the GUI thread has not taken yet.
bool LinkedDeviceBuildPending(const Manager& manager);
// Stops the reading that runs, waits for its thread to end, and drops what it read.
void LinkedDeviceBuildStop(Manager& manager);

// The switch status table and the alert table, as after a search or on a refresh.
void ViewTablesRebuild(Manager& manager);

// Each table sorted in place by the view state's sort column and that column's direction.
void SortSwitchStatusTable(Manager& manager);
void SortAlertTable(Manager& manager);
void SortLinkedDeviceView(Manager& manager);

// The row of the linked-device view that the panes and the device dialogs act on for the device
// id they were given (the selected linked device's): the chosen device when the id is its id,
// else the first row of the id; null when the view holds none.
const LinkedDeviceRow* LinkedDeviceChosen(const Manager& manager, uint32_t deviceId);

}  // namespace kestrin
