#include "manager/portmap/port_map_state.h"

#include <algorithm>

#include "manager/portmap/port_info.h"

namespace kestrin {

uint32_t PortCounterMode = kCounterTotals;
std::vector<PortStateRequest> PortsOfUnknownState;

namespace {

// A hub without a registration (or registered as 0.0.0.0) has no files: key 0 names none.
bool HubKnown(const PortMapState& state) { return state.descriptor.Key() != 0; }

// The port tables and the count of links; the count keeps its value when the forwarding file
// cannot be read.
void TablesLoad(PortMapState& state) {
  if (!HubKnown(state)) return;
  const int links = LoadPortTables(state.devs, state.descriptor.Key(), state.tables);
  if (links >= 0) state.linkCount = std::to_string(links);
}

}  // namespace

void PortMapUnknownMark(PortMapState& state) {
  state.adminUnknown.fill(0);
  const int count = std::clamp(state.tables.count, 0, kPortTablesCapacity);
  for (const PortStateRequest& unknown : PortsOfUnknownState) {
    if (unknown.switchId != static_cast<uint32_t>(state.switchId)) continue;
    for (int e = 0; e < count; ++e) {
      if (state.tables.ifIndex[static_cast<size_t>(e)] == unknown.ifIndex) {
        state.adminUnknown[static_cast<size_t>(e)] = 1;
      }
    }
  }
}

void PortMapOpen(const ControlRecord& record, const std::u16string& projectFolder,
                 const std::u16string& devs, int switchId, PortMapState& state) {
  state.switchId = switchId;
  state.devs = devs;
  state.portShown = false;
  state.links = LinkImage{};
  LoadSwitchDescriptor(record, projectFolder, switchId, state.descriptor);
  state.linkCount = "0";
  TablesLoad(state);
  const int ports = state.descriptor.PhysicalPorts();
  if (HubKnown(state)) {
    LinkImageRead(devs, state.descriptor.Key(), true, state.links);
    PortLayoutRead(devs, state.descriptor.Key(), ports, state.layout);
  } else {
    state.layout = PortLayoutDefault(ports);
  }
  state.layoutControls = PortLayoutControlsOpen(ports, state.layout);
  state.layoutAtOpening = state.layout;
  state.selection =
      PortSelectionOpen(static_cast<uint32_t>(ports), state.descriptor.Entry().interfaces);
  PortMapUnknownMark(state);
}

void PortMapReload(PortMapState& state) {
  state.linkCount = "0";
  TablesLoad(state);
  if (HubKnown(state)) LinkImageRead(state.devs, state.descriptor.Key(), false, state.links);
  PortMapUnknownMark(state);
}

int PortMapClose(const PortMapState& state) {
  if (state.layout == state.layoutAtOpening || !HubKnown(state)) return 0;
  return PortLayoutWrite(state.devs, state.descriptor.Key(), state.layout);
}

}  // namespace kestrin
