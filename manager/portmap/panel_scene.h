#pragma once
// The picture of a hub's front panel in the port map, as a scene that a painter draws without
// deciding anything: the panel picture, three LEDs for every physical port (Admins, Oper,
// Connect), the legends and port numbers of each row, and the mark on the selected port.
//
// The LEDs of the upper row of a two-row panel lie above the picture, those of the lower (or only)
// row below it; on both rows the Connect LED is the one farthest from the picture.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "manager/portmap/panel_layout.h"
#include "manager/portmap/port_labels.h"
#include "manager/portmap/port_map_data.h"

namespace kestrin {

// The LED colours (0x00BBGGRR).
inline constexpr uint32_t kLedRed = 0x000000FF;     // Admins not up; Oper neither up nor in alert
inline constexpr uint32_t kLedOrange = 0x0000A5FF;  // Oper of a port in traffic alert
inline constexpr uint32_t kLedGreen = 0x0000FF00;   // Admins or Oper up
inline constexpr uint32_t kLedBlue = 0x00FF0000;    // Connect: devices are linked to the port
inline constexpr uint32_t kLedGrey = 0x00A0A0A0;    // Admins or Oper whose state is unknown

// The side of an LED's box; the LED is the circle inside it.
inline constexpr int kLedSize = 6;
// The height of a legend or port-number line; the panel font is 11 pixels high.
inline constexpr int kPanelTextHeight = 12;
inline constexpr int kPanelFontPixels = 11;

// What the panel shows of a hub. The three state arrays are the port tables' (indexed by port
// index, port number less 1): a state of 0 in them is one the hub did not give (a grey LED), and
// an index beyond an array is a port whose states were not loaded (red LEDs, no Connect LED).
struct PanelInput {
  int portCount = 0;  // physical ports
  PanelLayout layout;
  PortSelection selection;  // only a selected physical port of the hub is marked
  std::span<const uint8_t> portAdminState;
  std::span<const uint8_t> portOperState;
  std::span<const uint16_t> hasDevices;
  std::span<const uint8_t> portAdminUnknown;  // not 0: a SET went unanswered, the state is unknown
};

struct PanelRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

enum class PanelLedKind { kAdmins, kOper, kConnect };

struct PanelLed {
  PanelRect box;  // kLedSize square; the LED is the circle inside it, filled and outlined
  uint32_t colour = 0;
  int portIndex = 0;
  PanelLedKind kind = PanelLedKind::kAdmins;
};

enum class PanelTextAlign { kLeft, kCentre };  // both centred vertically in their rectangle

struct PanelText {
  std::string text;
  PanelRect rect;
  PanelTextAlign align = PanelTextAlign::kLeft;
};

// A picture stretched from its made size into `target`, without smoothing.
struct PanelPicture {
  int imageId = 0;
  PanelRect target;
};

struct PanelScene {
  std::optional<PanelPicture> panel;  // none above 50 ports: then the scene is empty
  std::vector<PanelLed> leds;
  std::vector<PanelText> texts;
  std::optional<PanelPicture> mark;  // drawn over the panel picture
};

// The scene of `input`'s hub.
PanelScene PanelSceneBuild(const PanelInput& input);

struct PortMapState;

// The panel input of the open port map: its hub's physical ports, its layout and selection, and
// the entries of its port tables that were read.
PanelInput PanelInputOf(const PortMapState& state);

}  // namespace kestrin
