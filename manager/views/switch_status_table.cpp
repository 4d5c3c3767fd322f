#include "manager/views/switch_status_table.h"

#include <cstdio>
#include <cstring>

#include "common/settings_files.h"
#include "common/stored_data.h"
#include "common/switch_history_file.h"
#include "common/text_field.h"

namespace kestrin {
namespace {

// The state fields a search leaves in the ".swh" file, copied at their own offsets: {offset,
// length}.
constexpr struct {
  size_t offset;
  size_t length;
} kStateFields[] = {
    {offsetof(SwitchEntry, searchState), 1},        {offsetof(SwitchEntry, cpuPercent), 3},
    {offsetof(SwitchEntry, nextHopNet), 4},         {offsetof(SwitchEntry, vendorCode), 1},
    {offsetof(SwitchEntry, forwardingEntries), 12}, {offsetof(SwitchEntry, newDeviceSeen), 3},
    {offsetof(SwitchEntry, firstDetected), 4},      {offsetof(SwitchEntry, lastUpdated), 4},
    {offsetof(SwitchEntry, bridgeMac), 6},          {offsetof(SwitchEntry, hubGatewayNet), 4},
};

void CopyRegistration(const GroupRecord& group, const SwitchSlot& slot, SwitchStatusRow& row) {
  SwitchEntry& entry = row.entry;
  entry.managerBytes[0] = slot.addressClass;
  entry.managerBytes[1] = slot.unused69;
  entry.isVirtual = slot.virtualHub;
  entry.groupRegisteredAt = group.registeredAt;
  entry.registeredAt = slot.registeredAt;
  std::memcpy(entry.address, slot.address, sizeof entry.address);
  std::memcpy(entry.mask, slot.mask, sizeof entry.mask);
  // The manager keeps no host-order address at 28: only whether there is an address.
  entry.key = (slot.address[0] | slot.address[1] | slot.address[2] | slot.address[3]) != 0;
  std::snprintf(entry.addressText, sizeof entry.addressText, "%d.%d.%d.%d", slot.address[0],
                slot.address[1], slot.address[2], slot.address[3]);
  entry.snmpRetries = slot.snmpRetries;
  entry.snmpTimeout = slot.snmpTimeout;
  entry.groupId = group.groupId;
  entry.switchNumber = slot.switchId;
  std::memcpy(entry.readCommunity, slot.readCommunity, sizeof entry.readCommunity);
  std::memcpy(entry.writeCommunity, slot.writeCommunity, sizeof entry.writeCommunity);
  std::memcpy(entry.name, slot.name, sizeof entry.name);
  row.groupName = std::string(FieldText(group.name));
}

void CopyState(const SwitchHistoryState& state, SwitchStatusRow& row) {
  const auto* from = reinterpret_cast<const uint8_t*>(&state.head);
  auto* to = reinterpret_cast<uint8_t*>(&row.entry);
  for (const auto& field : kStateFields) {
    std::memcpy(to + field.offset, from + field.offset, field.length);
  }
  row.model = state.model;
  row.vendor = state.vendor;
}

// Copies the state of the hub's ".swh" file in `stateFolder` into the row, when the file can be
// read and names a hub.
void StateLoad(const std::u16string& stateFolder, SwitchStatusRow& row) {
  const std::u16string path =
      SettingsFilePath(PathArg(stateFolder), SwitchHistoryFileName(row.entry.switchNumber));
  SwitchHistoryState state;
  uint32_t error = 0;
  if (SwitchHistoryRead(PathArg(path), state, &error) == 0) CopyState(state, row);
}

}  // namespace

const SwitchStatusRow* SwitchStatusTable::Find(int switchNumber) const {
  for (const SwitchStatusRow& row : rows) {
    if (row.entry.switchNumber == switchNumber) return &row;
  }
  return nullptr;
}

void SwitchStatusTableBuild(const ControlRecord& record, const std::u16string& projectFolder,
                            SwitchStatusTable& table) {
  table.rows.clear();
  for (int g = 0; g < GroupsInUse(record); ++g) {
    const GroupRecord& group = record.groups[g];
    for (int s = 0; s < SwitchesInUse(group); ++s) {
      SwitchStatusRow& row = table.rows.emplace_back();
      CopyRegistration(group, group.switches[s], row);
    }
  }

  const std::u16string stateFolder = SettingsFilePath(PathArg(projectFolder), kSwitchStateFolder);
  for (SwitchStatusRow& row : table.rows) StateLoad(stateFolder, row);
}

bool SwitchStatusRowLoad(const ControlRecord& record, const std::u16string& projectFolder,
                         int switchId, SwitchStatusRow& row) {
  row = SwitchStatusRow{};
  for (int g = 0; g < GroupsInUse(record); ++g) {
    const GroupRecord& group = record.groups[g];
    for (int s = 0; s < SwitchesInUse(group); ++s) {
      if (group.switches[s].switchId != switchId) continue;
      CopyRegistration(group, group.switches[s], row);
      StateLoad(SettingsFilePath(PathArg(projectFolder), kSwitchStateFolder), row);
      return true;
    }
  }
  return false;
}

}  // namespace kestrin
