#include "manager/window/frame_layout.h"

#include <algorithm>

namespace kestrin {
namespace {

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

}  // namespace

FrameGeometry FrameLayout(int width, int height) {
  FrameGeometry frame;
  const int right = width;  // the toolbar's right edge
  frame.toolbar = {0, 0, width, kToolbarHeight};
  frame.caseBox = {right - 330, 6, 140, 16};
  frame.updateDateBox = {right - 330, 24, 140, 16};
  frame.datePicker = {right - 176, 1, 120, 20};
  for (int i = 0; i < 4; ++i) frame.stepButtons[i] = {right - 174 + 30 * i, 23, 26, 18};
  frame.searchLamp = {right - 46, 0, 42, kToolbarHeight};
  frame.siteLabel = {40, 53, 110, 16};
  frame.siteCombo = {160, kClientTop, std::max(0, width - 350), 28};
  frame.engineIcons = {width - 170, 49, 42, 18};
  frame.panes = {0, kPaneTop, width, std::max(0, height - kPaneTop)};
  return frame;
}

int VerticalSplitterClamp(int x, int width) {
  return Clamp(x, kSplitterSideMargin, std::max(kSplitterSideMargin, width - kSplitterSideMargin));
}

int HorizontalSplitterClamp(int y, int height) {
  const int low = kClientTop + kSplitterEndMargin;
  return Clamp(y, low, std::max(low, height - kSplitterEndMargin));
}

ScreenRect MinimumWindowSize(int splitterX, int splitterY) {
  return {0, 0, std::max(splitterX + kSplitterMinimumRoom, kMinimumWindowWidth),
          std::max(splitterY + kSplitterMinimumRoom, kMinimumWindowHeight)};
}

}  // namespace kestrin
