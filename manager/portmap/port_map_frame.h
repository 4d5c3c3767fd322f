#pragma once
// The port map's frame around its panel, in the dialog's client pixels: the panel's background,
// the light and dark lines above and below it, and the two black grids of 2 x 25 cells that hold
// the port labels (physical ports above, virtual ports below). `width` and `height` are the
// client size of the panel's frame (W and H below), which sets where the grids lie.
//
// The panel scene (manager/portmap/panel_scene.h) is drawn on that background, before the lines.

#include <cstdint>
#include <vector>

#include "manager/portmap/panel_layout.h"  // kPanelBackground

namespace kestrin {

// Colours as the system writes them, 0x00BBGGRR.
inline constexpr uint32_t kFrameLight = 0xFFFFFF;
inline constexpr uint32_t kFrameShade = 0x969696;
inline constexpr uint32_t kGridColor = 0x000000;
inline constexpr uint32_t kLoadAlertColor = 0x0638FF;  // a load over its threshold

inline constexpr int kLabelColumns = 25;
inline constexpr int kLabelRows = 2;
inline constexpr int kLabelsPerKind = kLabelColumns * kLabelRows;
inline constexpr int kGridLeft = 82;
inline constexpr int kGridCellWidth = 35;
inline constexpr int kGridCellHeight = 25;
inline constexpr int kGridRight = kGridLeft + kLabelColumns * kGridCellWidth;  // 957

struct FrameRect {
  int left = 0;
  int top = 0;
  int right = 0;  // exclusive
  int bottom = 0;
  bool operator==(const FrameRect&) const = default;
};

struct FrameLine {
  int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t color = 0;
  int width = 1;
  bool operator==(const FrameLine&) const = default;
};

struct PortMapFrame {
  FrameRect panel;               // filled with kPanelBackground: (0, 35) to (W, H + 45)
  std::vector<FrameLine> lines;  // drawn after the panel painter
};

PortMapFrame PortMapFrameBuild(int width, int height);

// The grid cell of port label `index` (0..49) of a kind: row index / 25, column index % 25.
FrameRect PortLabelCell(bool virtualPort, int index, int height);

// What a repaint of the panel covers: the summary and the panel, not the label grids.
FrameRect PanelRepaintRect(int width, int height);

}  // namespace kestrin
