#pragma once
// The switch status table: one row per registered switching hub, in the order of the settings
// record (groups, then their hubs), its registration fields from the settings record and its
// state after the last search from the hub's ".swh" file in the data folder
// (common/switch_history_file.h). The switch list and the scan detail show it; the linked-device
// view and the detail dialogs find their hub in it. Built on the GUI thread.

#include <string>
#include <vector>

#include "common/control_record.h"
#include "common/switch_entry.h"

namespace kestrin {

struct SwitchStatusRow {
  // The fields the manager fills, at the offsets of the engine's table:
  //   from the settings record: 1..3 (address class, byte 69 of the slot, virtual), 4 and 8
  //   (registration times), 12 and 16 (address and mask), 32 (address text), 72 and 74 (SNMP
  //   retries and time-out), 80 and 82 (group id, switch number), 136 and 160 (communities), 224
  //   (name); 28 is 1 when the address is not 0.0.0.0;
  //   from the ".swh" file: 0 (state: kSwitchNeverSearched without a file), 76..78, 84..87, 104,
  //   108..119, 121..123, 124, 128, 184..189 and 200.
  // Every other byte is 0.
  SwitchEntry entry{};
  std::string model;      // Shift_JIS system description from the ".swh" file
  std::string vendor;     // Shift_JIS vendor name from the ".swh" file
  std::string groupName;  // Shift_JIS, from the group's record
};

struct SwitchStatusTable {
  std::vector<SwitchStatusRow> rows;  // at most kSwitchTableCapacity

  // The row of the hub with this switch number, or null.
  const SwitchStatusRow* Find(int switchNumber) const;
};

// Rebuilds `table` from the settings record and the hubs' state files in the "ABCD" folder of
// `projectFolder`, in the record's order (unsorted). A hub without a state file, or with one that
// cannot be read or names no hub, keeps state 0, empty texts and zero counters.
void SwitchStatusTableBuild(const ControlRecord& record, const std::u16string& projectFolder,
                            SwitchStatusTable& table);

// Fills one row as SwitchStatusTableBuild does, for the hub registered with this switch id. False
// when no slot of the record has that id (the row is then empty).
bool SwitchStatusRowLoad(const ControlRecord& record, const std::u16string& projectFolder,
                         int switchId, SwitchStatusRow& row);

}  // namespace kestrin
