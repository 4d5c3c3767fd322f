#include "manager/portmap/port_map_frame.h"

namespace kestrin {
namespace {

// Top of the grid of a kind's labels, from the frame's height.
int GridTop(bool virtualPort, int height) { return virtualPort ? height - 14 : height - 72; }

// A grid of 2 x 25 cells: its outer lines 2 pixels wide, the inner ones 1.
void GridAdd(int top, std::vector<FrameLine>& lines) {
  const int bottom = top + kLabelRows * kGridCellHeight;
  for (int row = 0; row <= kLabelRows; ++row) {
    const int y = top + row * kGridCellHeight;
    lines.push_back({kGridLeft, y, kGridRight, y, kGridColor, row == 1 ? 1 : 2});
  }
  for (int column = 0; column <= kLabelColumns; ++column) {
    const int x = kGridLeft + column * kGridCellWidth;
    const int width = column == 0 || column == kLabelColumns ? 2 : 1;
    lines.push_back({x, top, x, bottom, kGridColor, width});
  }
}

}  // namespace

PortMapFrame PortMapFrameBuild(int width, int height) {
  PortMapFrame frame;
  frame.panel = {0, 35, width, height + 45};
  frame.lines = {
      {0, 34, width, 34, kFrameLight, 1},
      {0, 35, width, 35, kFrameShade, 1},
      {0, height + 45, width, height + 45, kFrameShade, 1},
      {0, height + 46, width, height + 46, kFrameLight, 1},
  };
  GridAdd(GridTop(false, height), frame.lines);
  GridAdd(GridTop(true, height), frame.lines);
  return frame;
}

FrameRect PortLabelCell(bool virtualPort, int index, int height) {
  const int left = kGridLeft + (index % kLabelColumns) * kGridCellWidth;
  const int top = GridTop(virtualPort, height) + (index / kLabelColumns) * kGridCellHeight;
  return {left, top, left + kGridCellWidth, top + kGridCellHeight};
}

FrameRect PanelRepaintRect(int width, int height) { return {0, 0, width, height - 76}; }

}  // namespace kestrin
