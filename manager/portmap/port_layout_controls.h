#pragma once
// The three layout choices of the port map ("HUB Type", "Start Port", "Port Map"): what each
// offers, which item is chosen and whether it can be changed, by the hub's physical port count N,
// and how a change moves the layout.
//
// Up to 12 ports the panel has one row; 25 and more always two; from 13 to 24 the user chooses.
// How the ports spread over two rows means nothing with one row: it is then "上段" and locked.

#include <string_view>
#include <vector>

#include "manager/portmap/port_layout.h"

namespace kestrin {

// Control ids of the three choices.
inline constexpr int kIdHubType = 1101;
inline constexpr int kIdStartPort = 1102;
inline constexpr int kIdPortMap = 1103;

inline constexpr int kOneRowPorts = 12;  // up to this many ports: one row only
inline constexpr int kTwoRowPorts = 25;  // from this many ports: two rows only

struct LayoutChoice {
  std::vector<std::u16string_view> items;
  int selected = 0;  // index into items
  bool enabled = true;
};

struct PortLayoutControls {
  LayoutChoice hubType;
  LayoutChoice startPort;
  LayoutChoice portMap;
};

// The choices at opening for a hub of `ports` physical ports and the layout read from its file;
// the layout takes the row count the port count imposes, and map 1 with one row.
PortLayoutControls PortLayoutControlsOpen(int ports, PortLayout& layout);

// The user chose item `selection` (-1: none) of choice `control`. True when a layout value
// changed: the panel is then to be repainted. An unchanged value or no selection changes nothing.
bool PortLayoutControlChange(int control, int selection, PortLayout& layout,
                             PortLayoutControls& controls);

}  // namespace kestrin
