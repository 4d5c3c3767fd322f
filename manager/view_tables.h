#pragma once
// The manager's tables built from the engine's files, from which the panes and dialogs draw: the
// switch status table (manager/views/switch_status_table.h), the alert table
// (manager/views/alert_table.h) and the linked-device view of the selected hub
// (manager/views/linked_device_view.h). The manager never asks the engine for data; it rebuilds
// these from the files at start, after a search, on the refresh command and after registrations
// change. GUI thread.

#include "manager/views/alert_table.h"
#include "manager/views/linked_device_view.h"
#include "manager/views/switch_status_table.h"

namespace kestrin {

struct Manager;

// Room for the registered hubs: ten groups of ten.
inline constexpr int kMaxSwitches = kMaxGroups * kMaxSwitchesPerGroup;

struct ViewTables {
  SwitchStatusTable switches;
  AlertTable alerts;
  LinkedDeviceView linked;
};

// Each rebuilds its table from the settings record in memory and the engine's files, then sorts
// it by the view state's sort column and direction.
void BuildSwitchStatusTable(Manager& manager);
void LoadAlertTable(Manager& manager);
// For the hub selected in the switch list (the view state's selected switch id); leaves the view
// as it was and returns false when there is none or the device list cannot be read. Unsorted:
// the linked-device list sorts it before it fills.
bool BuildLinkedDeviceView(Manager& manager);

// The switch status table and the alert table, as after a search or on a refresh.
void ViewTablesRebuild(Manager& manager);

// Each table sorted in place by the view state's sort column and that column's direction.
void SortSwitchStatusTable(Manager& manager);
void SortAlertTable(Manager& manager);
void SortLinkedDeviceView(Manager& manager);

}  // namespace kestrin
