#pragma once
// The open port map: everything the dialog, its panel painter, its port labels and its port texts
// share while it is open, built afresh at every opening (only one port map is open at a time).
//
// The hub's files are read once when the dialog opens; the port tables, the linked-device image
// and the count of links are read again only after a successful port state change
// (PortMapReload). Polls the engine makes meanwhile are not followed.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/control_record.h"
#include "manager/portmap/port_layout.h"
#include "manager/portmap/port_layout_controls.h"
#include "manager/portmap/port_map_data.h"
#include "manager/portmap/port_state.h"

namespace kestrin {

// The counter mode of the port text (manager/portmap/port_info.h): the totals when the manager
// starts, then as the user last chose it, from one opening to the next.
extern uint32_t PortCounterMode;

// The ports whose SET went unanswered, for the life of the manager (GUI thread only): each shows
// its administrative state as unknown in every opening of its hub's port map, until a read of it
// is answered (manager/portmap/port_map_ports.h, PortMapUnknownAnswered).
extern std::vector<PortStateRequest> PortsOfUnknownState;

struct PortMapState {
  int switchId = 0;     // the hub the dialog was opened for
  std::u16string devs;  // the Devs folder, where the hub's files are
  PortMapDescriptor descriptor;
  PortTables tables;
  TrafficImage traffic;  // the traffic file, read again by whoever needs it
  LinkImage links;
  std::string linkCount = "0";  // "Number of MACs": the forwarding file's records, "%d"
  PortLayout layout;            // as the user chose it
  PortLayout layoutAtOpening;   // as it was read; the file is written at closing when they differ
  PortLayoutControls layoutControls;  // what the three layout choices offer and show
  PortSelection selection;
  bool portShown = false;  // the port text shows a port whose interface line was found
  // 1: the entry's port is among PortsOfUnknownState (PortMapUnknownMark).
  std::array<uint8_t, kPortTablesCapacity> adminUnknown{};
};

// Marks the entries of the ports of PortsOfUnknownState that belong to the open hub.
void PortMapUnknownMark(PortMapState& state);

// The opening's reads: the descriptor of `switchId` from `record` and the ".swh" file in
// `projectFolder`, the port tables, the count of links and the linked-device image from `devs`,
// and the layout file (the engine's default layout when it cannot be read), with the layout
// values the hub's port count allows (PortLayoutControlsOpen). Selection and shown flag reset.
void PortMapOpen(const ControlRecord& record, const std::u16string& projectFolder,
                 const std::u16string& devs, int switchId, PortMapState& state);

// After a successful port state change: the port tables, the count of links and the
// linked-device image again (the image stays in use or not as decided at opening), and the marks
// of the ports of unknown state.
void PortMapReload(PortMapState& state);

// At closing: writes the layout into the hub's layout file when it differs from the one read at
// opening. Returns 0 when nothing was to be written or it was written, else the write's code
// (not reported to the user: the next opening reads the old file).
int PortMapClose(const PortMapState& state);

}  // namespace kestrin
