#pragma once
// The port commands of the open port map (manager/portmap/port_map_state.h): selecting a port by
// its label and building its text, the information text's menu with the counter-mode and
// alert-check switches, and the port-state change with the reload that follows it.
// GUI thread only.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "manager/manager_ui.h"
#include "manager/portmap/port_info.h"
#include "manager/portmap/port_labels.h"
#include "manager/portmap/port_map_data.h"
#include "manager/portmap/port_state.h"
#include "platform/station_macs.h"

namespace kestrin {

struct PortMapState;

// The text and devices of port-table entry `entry` in the counter mode in force; sets the
// state's shown flag.
PortInfo PortMapPortInfo(PortMapState& state, uint32_t entry);

// A click on label `index` of a kind: selects it and builds the port's text.
PortInfo PortMapSelect(PortMapState& state, uint32_t kind, uint32_t index);

// Switches the counter mode and builds the text of the selection again (entry 0 while nothing is
// selected).
PortInfo PortMapCounterModeSwitch(PortMapState& state);

// The items of the information text's menu.
std::vector<PortMenuItem> PortMapInfoMenu(const PortMapState& state);

// Switches the traffic alert check of the selected port in the hub's traffic file and the port
// tables. Returns 0, or the file layer's code (nothing changed).
int PortMapAlertCheckSwitch(PortMapState& state);

// The administrative state of a port-table entry as the port map shows it: kPortAdminUnknown for
// a port whose SET went unanswered, else the tables' (0 beyond the tables).
uint8_t PortMapAdminState(const PortMapState& state, uint32_t entry);

// "%02X-%02X-%02X-%02X-%02X-%02X" of the first of `own` (this machine's stations) that a
// forwarding record places behind the port with `ifIndex`; empty when none is.
std::u16string PortOwnStation(std::span<const ForwardingEntry> forwarding, uint16_t ifIndex,
                              std::span<const platform::MacAddress> own);

// The change the selected label's menu asked for: the checks, the questions (a second one when
// one of `ownStations`, the stations of this machine, is learnt behind the port to disable), the
// wait `runWait`, and after the engine's poll the reload of the port tables, the count of links
// and the linked-device image. A SET that went unanswered puts the port among PortsOfUnknownState:
// its state shows as unknown until the hub answers a read of it (PortMapUnknownAnswered). On
// kPortChangeReloaded and kPortChangeUnknown the dialog shows the new count, repaints the panel
// and shows the selected port's text anew (PortMapSelectedInfo).
PortChangeEnd PortMapStateChange(ManagerUi& ui, uint32_t engineStatus, PortMapState& state,
                                 uint32_t newState, const std::string& markerFolder,
                                 std::span<const platform::MacAddress> ownStations,
                                 const std::function<int(const PortStateRequest&)>& runWait);

// The read to make of the open hub's first port of unknown state, if it has one.
std::optional<PortStateRequest> PortMapUnknownNext(const PortMapState& state);

// The hub answered the reads of `request`'s port (PortStatesSettled) with `adminState`: the port
// leaves PortsOfUnknownState, the engine is asked to poll the hub (`runWait` with a poll request
// alone, while the engine is ready, not paused and not searching) and the tables are reloaded;
// the port shows the state the hub answered.
void PortMapUnknownAnswered(PortMapState& state, uint32_t engineStatus,
                            const PortStateRequest& request, uint8_t adminState,
                            const std::string& markerFolder,
                            const std::function<int(const PortStateRequest&)>& runWait);

// The text and devices of the selected port as the tables now hold them (entry 0 while nothing is
// selected).
PortInfo PortMapSelectedInfo(PortMapState& state);

}  // namespace kestrin
