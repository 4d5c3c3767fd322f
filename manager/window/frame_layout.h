#pragma once
// Where the main window's frame puts its children, as a pure function of the frame's size: the
// toolbar row across the top with the date bar and the search lamp at its right end, the site
// row (label, site combo, engine pictures) below the buttons, and the panes below that. Also the
// limits of the two splitters and the smallest size the window can be given.
//
// Coordinates are those of the frame's area below the menu bar, x to the right, y down.

#include "manager/window/window_placement.h"

namespace kestrin {

inline constexpr int kToolbarHeight = 60;
// The top of the area that the site row and the panes share, and where the panes start.
inline constexpr int kClientTop = 47;
inline constexpr int kPaneTop = kClientTop + 28;
// The width of the splitters' handles.
inline constexpr int kSplitterWidth = 4;
// How close the splitters come to the frame's edges: the vertical one to the left and right
// edges, the horizontal one to the top of the client area and the bottom.
inline constexpr int kSplitterSideMargin = 200;
inline constexpr int kSplitterEndMargin = 160;
// The smallest window: at least this, and at least 50 beyond the splitters.
inline constexpr int kMinimumWindowWidth = 700;
inline constexpr int kMinimumWindowHeight = 600;
inline constexpr int kSplitterMinimumRoom = 50;

struct FrameGeometry {
  ScreenRect toolbar;
  ScreenRect caseBox;         // 31
  ScreenRect updateDateBox;   // 32
  ScreenRect datePicker;      // 33
  ScreenRect stepButtons[4];  // 34..37: one day back, one month back, one month on, one day on
  ScreenRect searchLamp;      // 38
  ScreenRect siteLabel;       // 14
  ScreenRect siteCombo;       // 15
  ScreenRect engineIcons;     // 16
  ScreenRect panes;           // the tree, list and info panes with their splitters
};

FrameGeometry FrameLayout(int width, int height);

// A splitter position kept within its limits: the vertical splitter's x within the side margins
// of `width`, the horizontal one's y within kClientTop + kSplitterEndMargin and `height` less
// kSplitterEndMargin. When the frame is too small for both limits, the lower one wins.
int VerticalSplitterClamp(int x, int width);
int HorizontalSplitterClamp(int y, int height);

// The smallest client size of the window for these splitter positions.
ScreenRect MinimumWindowSize(int splitterX, int splitterY);

}  // namespace kestrin
