#include "manager/portmap/port_map_ports.h"

#include <cstring>

#include "common/lib_error.h"
#include "manager/portmap/port_map_state.h"

namespace kestrin {
namespace {

bool InTables(uint32_t entry) { return entry < static_cast<uint32_t>(kPortTablesCapacity); }

}  // namespace

PortInfo PortMapPortInfo(PortMapState& state, uint32_t entry) {
  const PortInfoHub hub{state.devs, state.descriptor.Key(), state.links.InUse()};
  PortInfo info = ShowPortInfo(hub, PortLineOf(state.tables, entry), PortCounterMode);
  state.portShown = info.shown;
  return info;
}

PortInfo PortMapSelectedInfo(PortMapState& state) {
  return PortMapPortInfo(state, PortSelectedEntry(state.selection));
}

PortInfo PortMapSelect(PortMapState& state, uint32_t kind, uint32_t index) {
  PortSelect(state.selection, kind, index);
  return PortMapSelectedInfo(state);
}

PortInfo PortMapCounterModeSwitch(PortMapState& state) {
  PortCounterMode = PortCounterModeSwitched(PortCounterMode);
  return PortMapSelectedInfo(state);
}

std::vector<PortMenuItem> PortMapInfoMenu(const PortMapState& state) {
  const uint32_t entry = PortSelectedEntry(state.selection);
  const uint8_t alertCheck = InTables(entry) ? state.tables.alertCheck[entry] : 0;
  return PortInfoMenuOf(PortCounterMode, state.portShown, alertCheck);
}

int PortMapAlertCheckSwitch(PortMapState& state) {
  const uint32_t entry = PortSelectedEntry(state.selection);
  if (!InTables(entry)) return kLibBadArgument;
  const std::u16string path = HubFilePath(state.devs, state.descriptor.Key(), kSwitchTrafficSuffix);
  return PortAlertCheckSwitch(path, PortLineOf(state.tables, entry),
                              state.tables.alertCheck[entry]);
}

uint8_t PortMapAdminState(const PortMapState& state, uint32_t entry) {
  return InTables(entry) ? state.tables.portAdminState[entry] : 0;
}

bool PortMapStateChange(ManagerUi& ui, uint32_t engineStatus, PortMapState& state,
                        uint32_t newState, const std::string& markerFolder,
                        const std::function<int(const PortStateRequest&)>& runWait) {
  const SwitchEntry& entry = state.descriptor.Entry();
  PortStateHub hub;
  hub.switchId = static_cast<uint32_t>(state.switchId);
  std::memcpy(hub.address, entry.address, sizeof hub.address);
  std::memcpy(hub.writeCommunity, entry.writeCommunity, sizeof hub.writeCommunity);
  hub.writeCommunity[sizeof hub.writeCommunity - 1] = '\0';
  hub.lastState = entry.searchState;

  PortStateTarget port;
  port.entry = PortSelectedEntry(state.selection);
  port.newState = newState;
  uint8_t operBefore = 0;
  if (InTables(port.entry)) {
    port.ifIndex = state.tables.ifIndex[port.entry];
    port.hasDevices = state.tables.hasDevices[port.entry];
    operBefore = state.tables.portOperState[port.entry];
  }
  return PortStateChange(ui, engineStatus, hub, port, markerFolder, runWait, [&] {
    PortMapReload(state);
    return PortStateShown(state.tables, port.entry, newState, operBefore);
  });
}

bool PortStateShown(const PortTables& tables, uint32_t entry, uint32_t newState,
                    uint8_t operBefore) {
  if (entry >= static_cast<uint32_t>(tables.count)) return true;  // no line to wait for
  const uint8_t admin = tables.portAdminState[entry];
  const uint8_t oper = tables.portOperState[entry];
  if (newState == kPortDisable) return admin == kPortStateDown && oper == kPortStateDown;
  // A port switched on shows it by its link; one without a link stays down, and the polls again
  // end at their limit.
  return admin == kPortStateUp && (oper != kPortStateDown || operBefore != kPortStateDown);
}

}  // namespace kestrin
