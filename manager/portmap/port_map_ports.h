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
// linked-device image. Returns true when they were reloaded (the dialog then shows the new count
// and repaints; the port text stays as it was).
bool PortMapStateChange(ManagerUi& ui, uint32_t engineStatus, PortMapState& state,
                        uint32_t newState, const std::string& markerFolder,
                        const std::function<int(const PortStateRequest&)>& runWait);

}  // namespace kestrin
