#pragma once
// The numbered port labels under the port map's panel, the selection they make, and the two
// context menus on the selection: the port-state menu of the selected label and the menu of the
// information text (counters as totals or differences, the port's traffic alert check on or off).
//
// Up to 50 physical port labels (the hub's access ports, numbered 1..N) and up to 50 virtual
// port labels (the interfaces after them, numbered from 1 again). A selection names a line of
// the hub's port tables: the label's index for a physical port, N + index for a virtual one. A
// port past the 50th of its kind has no label, as it has no place on the panel, and cannot be
// chosen.

#include <cstdint>
#include <string>
#include <vector>

#include "common/mailslot_message.h"

namespace kestrin {

// The kinds of labels, and what a selection holds.
enum PortKind : uint32_t { kPortNone = 0, kPortPhysical = 1, kPortVirtual = 2 };

inline constexpr uint32_t kPortLabelsPerKind = 50;
// Control ids of the first label of each kind (the rest follow).
inline constexpr int kFirstPhysicalLabel = 501;
inline constexpr int kFirstVirtualLabel = 551;

// Context-menu commands of the port map.
inline constexpr uint32_t IDM_PORT_SET_STATE = 5561;
inline constexpr uint32_t IDM_PORT_COUNTER_MODE = 5562;
inline constexpr uint32_t IDM_PORT_ALERT_CHECK = 5563;

// Label colours (0x00BBGGRR): the selected label red, the others blue, on the panel colour.
inline constexpr uint32_t kPortLabelColour = 0x00FF0000;
inline constexpr uint32_t kPortLabelSelectedColour = 0x000000FF;

// The administrative states a port can be switched to (ifAdminStatus up and down), as the poll
// request tells the engine.
inline constexpr uint32_t kPortEnable = kPortSwitchOn;
inline constexpr uint32_t kPortDisable = kPortSwitchOff;
// The administrative state of a port whose SET went unanswered: it may be either.
inline constexpr uint8_t kPortAdminUnknown = 0xFF;
// The item of the port-state menu that asks for Disable while the state is unknown (the other
// item is IDM_PORT_SET_STATE, asking for Enable).
inline constexpr uint32_t IDM_PORT_SET_DISABLED = 5564;

struct PortSelection {
  uint32_t kind = kPortNone;
  uint32_t index = 0;          // of the selected label within its kind
  uint32_t physicalCount = 0;  // the hub's access ports N
  uint32_t virtualCount = 0;   // ifNumber - N, 0 when not above 0
};

// The empty selection of a hub with `accessPorts` access ports and `ifNumber` interfaces.
PortSelection PortSelectionOpen(uint32_t accessPorts, uint32_t ifNumber);

// The text of label `index` of a kind: "%2d" of index + 1 while the label is in use (within the
// count and the first 50), else "" (an unused label keeps its plain behaviour).
std::u16string PortLabelText(const PortSelection& selection, uint32_t kind, uint32_t index);
bool PortLabelUsed(const PortSelection& selection, uint32_t kind, uint32_t index);

// The port-table entry a label stands for: index, or N + index for a virtual label.
uint32_t PortLabelEntry(const PortSelection& selection, uint32_t kind, uint32_t index);
// The entry of the selection; entry 0 while nothing is selected.
uint32_t PortSelectedEntry(const PortSelection& selection);

// Selects a label (a click on a used one).
void PortSelect(PortSelection& selection, uint32_t kind, uint32_t index);
bool PortLabelSelected(const PortSelection& selection, uint32_t kind, uint32_t index);
uint32_t PortLabelColour(const PortSelection& selection, uint32_t kind, uint32_t index);

// One item of a context menu; id 0 is a separator.
struct PortMenuItem {
  uint32_t id = 0;
  std::u16string text;
};

// The menu of the selected label: the item that switches the port to the other state, and the
// state it asks for (enable while the port is not up, else disable).
struct PortStateMenu {
  PortMenuItem item;
  uint32_t newState = kPortEnable;
};
PortStateMenu PortStateMenuOf(uint8_t portAdminState);
// The menu's items: the one of PortStateMenuOf; while a SET left the state open
// (kPortAdminUnknown) both, Enable and Disable; none for a port whose state the hub did not give
// (0), whose change could not be judged.
std::vector<PortStateMenu> PortStateMenusOf(uint8_t portAdminState);

// The menu of the information text: the counter-mode switch, and while a port's text is shown
// the switch of its alert check (`alertCheck` not 0: the port is excluded from traffic alerts).
std::vector<PortMenuItem> PortInfoMenuOf(uint32_t counterMode, bool portShown, uint8_t alertCheck);

// The other counter mode.
uint32_t PortCounterModeSwitched(uint32_t counterMode);

// Switches the traffic alert check of a port in the hub's traffic file (byte 7 of record `record`,
// the port's line of the interface list) and in `alertCheck`. The file is changed only when it is
// whole (44,400 bytes), under the writers' lock and replaced atomically, so the engine never reads
// half of it. Returns 0, or the file layer's code (the file missing, short or not written: nothing
// changes).
int PortAlertCheckSwitch(const std::u16string& trafficPath, uint32_t record, uint8_t& alertCheck);

}  // namespace kestrin
