#include "manager/portmap/panel_scene.h"

#include <algorithm>
#include <sstream>

#include "manager/portmap/port_map_state.h"

namespace kestrin {
namespace {

// The panel picture's top left corner; everything below it counts from its shown height.
constexpr int kPanelLeft = 140;
constexpr int kPanelTop = 160;

// The upper row of a two-row panel, above the picture.
constexpr int kUpperConnectY = 105;
constexpr int kUpperOperY = 118;
constexpr int kUpperAdminsY = 130;
constexpr int kUpperLegendX = 185;
constexpr int kUpperConnectLegendY = 102;
constexpr int kUpperOperLegendY = 116;
constexpr int kUpperAdminsLegendY = 128;
constexpr int kUpperNumbersY = 145;
constexpr int kUpperMarkY = 167;

// The lower (or only) row, below the picture: offsets from the picture's shown height.
constexpr int kLowerAdminsOffset = 182;
constexpr int kLowerOperOffset = 194;
constexpr int kConnectBelowOper = 13;
constexpr int kLowerNumbersOffset = 166;
constexpr int kLowerAdminsLegendOffset = 178;
constexpr int kLowerOperLegendOffset = 192;
constexpr int kLowerConnectLegendOffset = 206;
constexpr int kOneRowLegendX = 181;
constexpr int kTwoRowLegendX = 185;
constexpr int kOneRowMarkY = 168;
constexpr int kLowerMarkY = 189;

// A port number is centred over its column's LEDs in a cell about one column wide.
constexpr int kNumberCellWidth = 20;
// Legends end this far left of the first column of LEDs.
constexpr int kLegendGap = 4;

struct RowLedsY {
  int admins;
  int oper;
  int connect;
};

uint8_t StateAt(std::span<const uint8_t> states, int index) {
  return index < static_cast<int>(states.size()) ? states[index] : 0;
}

bool LinkedAt(std::span<const uint16_t> hasDevices, int index) {
  return index < static_cast<int>(hasDevices.size()) && hasDevices[index] != 0;
}

void LegendAdd(PanelScene& scene, const char* text, int x, int y, int firstLedX) {
  scene.texts.push_back(
      {text, {x, y, firstLedX - kLegendGap - x, kPanelTextHeight}, PanelTextAlign::kLeft});
}

// The numbers of one row's string, each centred over its column so that they stay over their
// LEDs whatever the widths of the font's digits and spaces.
void NumbersAdd(PanelScene& scene, const PanelMember& member, const PanelLayout& layout,
                PanelRow row, int y) {
  std::istringstream numbers(PanelNumberString(member, layout, row));
  std::string number;
  for (int column = 0; column < member.columns && numbers >> number; ++column) {
    const int centre = member.ledX[column] + kLedSize / 2;
    scene.texts.push_back({number,
                           {centre - kNumberCellWidth / 2, y, kNumberCellWidth, kPanelTextHeight},
                           PanelTextAlign::kCentre});
  }
}

}  // namespace

PanelScene PanelSceneBuild(const PanelInput& input) {
  PanelScene scene;
  const std::optional<PanelMember> found = PanelMemberFor(input.portCount, input.layout.rows);
  if (!found) return scene;
  const PanelMember& member = *found;
  const PanelImageSize image = *PanelImageSizeFind(member.imageId);
  scene.panel = PanelPicture{member.imageId,
                             {kPanelLeft, kPanelTop, image.displayWidth, image.displayHeight}};
  const int height = image.displayHeight;

  const RowLedsY upper{kUpperAdminsY, kUpperOperY, kUpperConnectY};
  const RowLedsY lower{height + kLowerAdminsOffset, height + kLowerOperOffset,
                       height + kLowerOperOffset + kConnectBelowOper};
  const int ports = input.portCount < 0 ? 0 : input.portCount;
  auto ledAdd = [&](int port, PanelLedKind kind, uint32_t colour) {
    const PanelPlace place = PanelPortPlace(member, input.layout, port);
    const RowLedsY& ys = place.row == PanelRow::kUpper ? upper : lower;
    const int y = kind == PanelLedKind::kAdmins ? ys.admins
                  : kind == PanelLedKind::kOper ? ys.oper
                                                : ys.connect;
    scene.leds.push_back(
        {{member.ledX[place.column - 1], y, kLedSize, kLedSize}, colour, port, kind});
  };
  // One pass per colour, as a painter that changes colour as seldom as it can would.
  // A state of a port of the interface list that the hub did not give is unknown, as is an
  // administrative state that a SET left open; a port beyond the list is drawn as not up.
  auto notGiven = [](std::span<const uint8_t> states, int port) {
    return port < static_cast<int>(states.size()) && states[port] == 0;
  };
  auto unknown = [&](int port) {
    return StateAt(input.portAdminUnknown, port) != 0 || notGiven(input.portAdminState, port);
  };
  for (int port = 0; port < ports; ++port) {
    if (unknown(port)) ledAdd(port, PanelLedKind::kAdmins, kLedGrey);
    if (notGiven(input.portOperState, port)) ledAdd(port, PanelLedKind::kOper, kLedGrey);
  }
  for (int port = 0; port < ports; ++port) {
    if (!unknown(port) && StateAt(input.portAdminState, port) != kPortStateUp) {
      ledAdd(port, PanelLedKind::kAdmins, kLedRed);
    }
    const uint8_t oper = StateAt(input.portOperState, port);
    if (!notGiven(input.portOperState, port) && oper != kPortStateUp &&
        oper != kPortStateTrafficAlert) {
      ledAdd(port, PanelLedKind::kOper, kLedRed);
    }
  }
  for (int port = 0; port < ports; ++port) {
    if (!unknown(port) && StateAt(input.portAdminState, port) == kPortStateUp) {
      ledAdd(port, PanelLedKind::kAdmins, kLedGreen);
    }
    if (StateAt(input.portOperState, port) == kPortStateUp) {
      ledAdd(port, PanelLedKind::kOper, kLedGreen);
    }
  }
  for (int port = 0; port < ports; ++port) {
    if (StateAt(input.portOperState, port) == kPortStateTrafficAlert) {
      ledAdd(port, PanelLedKind::kOper, kLedOrange);
    }
  }
  for (int port = 0; port < ports; ++port) {
    if (LinkedAt(input.hasDevices, port)) ledAdd(port, PanelLedKind::kConnect, kLedBlue);
  }

  const int firstLedX = member.ledX[0];
  if (member.twoRows) {
    LegendAdd(scene, "Connect", kUpperLegendX, kUpperConnectLegendY, firstLedX);
    LegendAdd(scene, "Oper", kUpperLegendX, kUpperOperLegendY, firstLedX);
    LegendAdd(scene, "Admins", kUpperLegendX, kUpperAdminsLegendY, firstLedX);
    NumbersAdd(scene, member, input.layout, PanelRow::kUpper, kUpperNumbersY);
  }
  NumbersAdd(scene, member, input.layout, PanelRow::kLower, height + kLowerNumbersOffset);
  const int legendX = member.twoRows ? kTwoRowLegendX : kOneRowLegendX;
  LegendAdd(scene, "Admins", legendX, height + kLowerAdminsLegendOffset, firstLedX);
  LegendAdd(scene, "Oper", legendX, height + kLowerOperLegendOffset, firstLedX);
  LegendAdd(scene, "Connect", legendX, height + kLowerConnectLegendOffset, firstLedX);

  // Only a physical port of the hub is marked: a virtual port, or a label beyond the hub's
  // ports, has no place on the panel.
  if (input.selection.kind == kPortPhysical &&
      input.selection.index < static_cast<uint32_t>(ports)) {
    const PanelPlace place =
        PanelPortPlace(member, input.layout, static_cast<int>(input.selection.index));
    const bool up = place.row == PanelRow::kUpper;
    const int y = up ? kUpperMarkY : (member.twoRows ? kLowerMarkY : kOneRowMarkY);
    const PanelImageSize mark = *PanelImageSizeFind(up ? kPanelMarkUpper : kPanelMarkLower);
    scene.mark = PanelPicture{
        mark.imageId, {member.markX[place.column - 1], y, mark.displayWidth, mark.displayHeight}};
  }
  return scene;
}

PanelInput PanelInputOf(const PortMapState& state) {
  const PortTables& tables = state.tables;
  const size_t read = static_cast<size_t>(std::clamp(tables.count, 0, kPortTablesCapacity));
  PanelInput input;
  input.portCount = state.descriptor.PhysicalPorts();
  input.layout = state.layout;
  input.selection = state.selection;
  input.portAdminState = std::span<const uint8_t>(tables.portAdminState).first(read);
  input.portOperState = std::span<const uint8_t>(tables.portOperState).first(read);
  input.hasDevices = std::span<const uint16_t>(tables.hasDevices).first(read);
  input.portAdminUnknown = std::span<const uint8_t>(state.adminUnknown).first(read);
  return input;
}

}  // namespace kestrin
