#include "manager/view_tables.h"

namespace kestrin {

void ViewTablesRebuild(const ControlRecord& record, ViewTables& tables) {
  tables = ViewTables{};
  for (int group = 0; group < GroupsInUse(record); ++group) {
    tables.switchCount += SwitchesInUse(record.groups[group]);
  }
}

}  // namespace kestrin
