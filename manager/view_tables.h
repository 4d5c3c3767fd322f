#pragma once
// The manager's tables built from the engine's files, from which the panes and dialogs draw. They
// are rebuilt on the GUI thread: at start, after a search and on the refresh command.
//
// Today they hold what the engine link and the engine commands need: the number of registered
// switching hubs, which decides whether a search can be asked for. The switch status table, the
// alert table and the linked-device view join them here.

#include <cstdint>

#include "common/control_record.h"

namespace kestrin {

// Room for the registered hubs: ten groups of ten.
inline constexpr int kMaxSwitches = kMaxGroups * kMaxSwitchesPerGroup;

struct ViewTables {
  int switchCount = 0;  // registered hubs
};

// Rebuilds the tables from the settings record in memory and the engine's files.
void ViewTablesRebuild(const ControlRecord& record, ViewTables& tables);

}  // namespace kestrin
