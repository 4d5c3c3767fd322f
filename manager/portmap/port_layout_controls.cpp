#include "manager/portmap/port_layout_controls.h"

namespace kestrin {
namespace {

constexpr std::u16string_view kOneRow = u"1段";
constexpr std::u16string_view kTwoRows = u"2段";
constexpr std::u16string_view kLeft = u"左側";
constexpr std::u16string_view kRight = u"右側";
const std::vector<std::u16string_view> kPortMaps = {u"上段", u"下段", u"上下", u"下上"};

// The port-map choice locked on "上段", as one row needs.
void LockPortMap(PortLayout& layout, PortLayoutControls& controls) {
  layout.portMap = kPortMapUpper;
  controls.portMap.selected = 0;
  controls.portMap.enabled = false;
}

}  // namespace

PortLayoutControls PortLayoutControlsOpen(int ports, PortLayout& layout) {
  PortLayoutControls controls;
  controls.portMap.items = kPortMaps;
  controls.portMap.selected = layout.portMap - 1;
  if (ports <= kOneRowPorts) {
    controls.hubType = {{kOneRow}, 0, false};
    layout.rows = 1;
  } else if (ports < kTwoRowPorts) {
    controls.hubType = {{kOneRow, kTwoRows}, layout.rows - 1, true};
  } else {
    controls.hubType = {{kOneRow, kTwoRows}, 1, false};
    layout.rows = 2;
  }
  if (layout.rows == 1) LockPortMap(layout, controls);
  controls.startPort = {{kLeft, kRight}, layout.startSide - 1, true};
  return controls;
}

bool PortLayoutControlChange(int control, int selection, PortLayout& layout,
                             PortLayoutControls& controls) {
  if (selection < 0) return false;
  const int value = selection + 1;
  switch (control) {
    case kIdHubType:
      if (value == layout.rows || value > 2) return false;
      layout.rows = value;
      controls.hubType.selected = selection;
      if (value == 1) {
        LockPortMap(layout, controls);
      } else {
        controls.portMap.enabled = true;
      }
      return true;
    case kIdStartPort:
      if (value == layout.startSide || value > 2) return false;
      layout.startSide = value;
      controls.startPort.selected = selection;
      return true;
    case kIdPortMap:
      if (value == layout.portMap || value > 4) return false;
      layout.portMap = value;
      controls.portMap.selected = selection;
      return true;
    default:
      return false;
  }
}

}  // namespace kestrin
