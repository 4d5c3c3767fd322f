#pragma once
// Where the main window opens and what is kept of its place at exit, and the fonts of the views.
//
// Without a readable layout file the window opens 1,000 x 700 pixels centred on the primary
// screen; otherwise at its saved normal place, maximised when it was saved so. A window saved
// minimised opens normally, and a saved place that lies wholly off the screen (a screen that is
// gone) is centred again.

#include <cstdint>

#include "common/view_files.h"

namespace kestrin {

inline constexpr int kDefaultWindowWidth = 1000;
inline constexpr int kDefaultWindowHeight = 700;

// Show commands of the saved placement.
inline constexpr uint32_t kShowNormal = 1;
inline constexpr uint32_t kShowMinimized = 2;
inline constexpr uint32_t kShowMaximized = 3;
inline constexpr uint32_t kShowMinimize = 6;
inline constexpr uint32_t kShowMinNoActive = 7;
inline constexpr uint32_t kShowForceMinimize = 11;

struct ScreenRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct WindowPlacement {
  ScreenRect normal;  // the window's client rectangle when neither maximised nor minimised
  bool maximized = false;
};

// The window's first place on `screen` (the primary screen's available area).
WindowPlacement InitialWindowPlacement(const WindowLayoutRecord& layout, int layoutRead,
                                       const ScreenRect& screen);

// The placement to keep at exit.
WindowPlacementRecord PlacementRecordOf(const ScreenRect& normal, bool maximized, bool minimized);

// The fonts of the views: a fixed-width face, the interface face and its bold form. A positive
// height is the height of the character cell, a negative one that of the characters (pixels).
struct ViewFontSpec {
  const char* family;
  int height;
  int weight;  // 400 normal, 700 bold
};
inline constexpr ViewFontSpec kViewFontFixed = {"Noto Sans Mono CJK JP", 12, 400};
inline constexpr ViewFontSpec kViewFontInterface = {"Noto Sans CJK JP", -10, 400};
inline constexpr ViewFontSpec kViewFontBold = {"Noto Sans CJK JP", 10, 700};
// The dialogs' font. Its height is a size in points, unlike the views' fonts above.
inline constexpr ViewFontSpec kDialogFont = {"Noto Sans CJK JP", 9, 400};

}  // namespace kestrin
