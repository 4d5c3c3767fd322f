#include "manager/portmap/port_map_ports.h"

#include <algorithm>
#include <cstring>

#include "common/lib_error.h"
#include "common/win_format.h"
#include "manager/engine_link_state.h"
#include "manager/portmap/port_map_state.h"

namespace kestrin {
namespace {

bool InTables(uint32_t entry) { return entry < static_cast<uint32_t>(kPortTablesCapacity); }

bool AdminUnknown(const PortMapState& state, uint32_t entry) {
  return InTables(entry) && state.adminUnknown[entry] != 0;
}

// The port text's administrative state of a port whose SET went unanswered.
void AdminStatusUnknownShow(std::u16string& text) {
  static constexpr std::u16string_view kLabel = u"AdminsStatus:";
  const size_t label = text.find(kLabel);
  if (label == std::u16string::npos) return;
  const size_t value = label + kLabel.size();
  const size_t end = text.find(u'\n', value);
  text.replace(value, end == std::u16string::npos ? std::u16string::npos : end - value,
               kPortStatusUnknown);
}

void UnknownForget(uint32_t switchId, uint16_t ifIndex) {
  std::erase_if(PortsOfUnknownState, [&](const PortStateRequest& unknown) {
    return unknown.switchId == switchId && unknown.ifIndex == ifIndex;
  });
}

}  // namespace

PortInfo PortMapPortInfo(PortMapState& state, uint32_t entry) {
  const PortInfoHub hub{state.devs, state.descriptor.Key(), state.links.InUse()};
  PortInfo info = ShowPortInfo(hub, PortLineOf(state.tables, entry), PortCounterMode);
  if (info.shown && AdminUnknown(state, entry)) AdminStatusUnknownShow(info.text);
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
  if (AdminUnknown(state, entry)) return kPortAdminUnknown;
  return InTables(entry) ? state.tables.portAdminState[entry] : 0;
}

std::u16string PortOwnStation(std::span<const ForwardingEntry> forwarding, uint16_t ifIndex,
                              std::span<const platform::MacAddress> own) {
  for (const ForwardingEntry& record : forwarding) {
    const bool onPort = std::find(std::begin(record.portIfIndex), std::end(record.portIfIndex),
                                  ifIndex) != std::end(record.portIfIndex);
    if (!onPort) continue;
    for (const platform::MacAddress& mac : own) {
      if (std::memcmp(record.mac, mac.data(), mac.size()) != 0) continue;
      return FormatWindows(u"%02X-%02X-%02X-%02X-%02X-%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                           mac[5]);
    }
  }
  return {};
}

PortChangeEnd PortMapStateChange(ManagerUi& ui, uint32_t engineStatus, PortMapState& state,
                                 uint32_t newState, const std::string& markerFolder,
                                 std::span<const platform::MacAddress> ownStations,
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
  if (InTables(port.entry)) {
    port.ifIndex = state.tables.ifIndex[port.entry];
    port.hasDevices = state.tables.hasDevices[port.entry];
    port.operBefore = state.tables.portOperState[port.entry];
  }
  if (newState == kPortDisable && port.hasDevices != 0 && !ownStations.empty()) {
    std::vector<ForwardingEntry> forwarding;
    if (state.descriptor.Key() != 0 &&
        ForwardingEntriesRead(state.devs, state.descriptor.Key(), forwarding)) {
      port.ownStation = PortOwnStation(forwarding, port.ifIndex, ownStations);
    }
  }
  PortStateRequest sent;
  const PortChangeEnd end = PortStateChange(
      ui, engineStatus, hub, port, markerFolder, runWait, [&] { PortMapReload(state); }, &sent);
  if (end == kPortChangeUnknown) {
    UnknownForget(sent.switchId, sent.ifIndex);
    PortsOfUnknownState.push_back(sent);
    PortMapUnknownMark(state);
  } else if (end == kPortChangeReloaded) {
    // The hub took this SET: whatever was unknown of the port is known again.
    UnknownForget(sent.switchId, sent.ifIndex);
    PortMapUnknownMark(state);
  }
  return end;
}

std::optional<PortStateRequest> PortMapUnknownNext(const PortMapState& state) {
  for (const PortStateRequest& unknown : PortsOfUnknownState) {
    if (unknown.switchId == static_cast<uint32_t>(state.switchId)) return unknown;
  }
  return std::nullopt;
}

void PortMapUnknownAnswered(PortMapState& state, uint32_t engineStatus,
                            const PortStateRequest& request, uint8_t adminState,
                            const std::string& markerFolder,
                            const std::function<int(const PortStateRequest&)>& runWait) {
  UnknownForget(request.switchId, request.ifIndex);
  const bool engineFree =
      (engineStatus & (kEnginePresent | kEngineReady)) == (kEnginePresent | kEngineReady) &&
      (engineStatus & (kEnginePaused | kEngineSearching)) == 0;
  if (engineFree) {
    const PortStateRequest poll = PortPollRequestOf(request, markerFolder);
    if (runWait(poll) == kPortWaitPolled) PortMapReload(state);
  }
  PortMapUnknownMark(state);
  // The hub's answer is the newest word on the port, whatever the engine's files still say.
  const int count = std::clamp(state.tables.count, 0, kPortTablesCapacity);
  for (int e = 0; e < count; ++e) {
    if (state.tables.ifIndex[static_cast<size_t>(e)] == request.ifIndex) {
      state.tables.portAdminState[static_cast<size_t>(e)] = adminState;
    }
  }
}

}  // namespace kestrin
