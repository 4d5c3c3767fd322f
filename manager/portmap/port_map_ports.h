#pragma once
// The port commands of the open port map (manager/portmap/port_map_state.h): selecting a port by
// its label and building its text, the information text's menu with the counter-mode and
// alert-check switches, and the port-state change with the reload that follows it.
// GUI thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "manager/manager_ui.h"
#include "manager/portmap/port_info.h"
#include "manager/portmap/port_labels.h"
#include "manager/portmap/port_map_data.h"
#include "manager/portmap/port_state.h"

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

// The administrative state of a port-table entry (0 beyond the tables).
uint8_t PortMapAdminState(const PortMapState& state, uint32_t entry);

// The change the selected label's menu asked for: the checks, the question, the wait `runWait`,
// and after the engine's poll the reload of the port tables, the count of links and the
// linked-device image, polling again while the tables do not show the change yet
// (PortStateShown). Returns true when they were reloaded: the dialog then shows the new count,
// repaints the panel and shows the selected port's text anew (PortMapSelectedInfo).
bool PortMapStateChange(ManagerUi& ui, uint32_t engineStatus, PortMapState& state,
                        uint32_t newState, const std::string& markerFolder,
                        const std::function<int(const PortStateRequest&)>& runWait);

// Whether the tables show a port switched to `newState`: switched off, its administrative and
// operational states down; switched on, its administrative state up and its link up, or already
// up before the change.
bool PortStateShown(const PortTables& tables, uint32_t entry, uint32_t newState,
                    uint8_t operBefore);

// The text and devices of the selected port as the tables now hold them (entry 0 while nothing is
// selected).
PortInfo PortMapSelectedInfo(PortMapState& state);

}  // namespace kestrin
