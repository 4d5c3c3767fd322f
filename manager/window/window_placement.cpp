#include "manager/window/window_placement.h"

namespace kestrin {
namespace {

ScreenRect Centred(const ScreenRect& screen, int width, int height) {
  return {screen.left + (screen.width - width) / 2, screen.top + (screen.height - height) / 2,
          width, height};
}

bool Overlaps(const ScreenRect& a, const ScreenRect& b) {
  return a.left < b.left + b.width && b.left < a.left + a.width && a.top < b.top + b.height &&
         b.top < a.top + a.height;
}

}  // namespace

WindowPlacement InitialWindowPlacement(const WindowLayoutRecord& layout, int layoutRead,
                                       const ScreenRect& screen) {
  WindowPlacement placement;
  placement.normal = Centred(screen, kDefaultWindowWidth, kDefaultWindowHeight);
  if (layoutRead != 0) return placement;
  const WindowPlacementRecord& saved = layout.placement;
  const ScreenRect normal = {saved.normalLeft, saved.normalTop,
                             saved.normalRight - saved.normalLeft,
                             saved.normalBottom - saved.normalTop};
  if (normal.width > 0 && normal.height > 0) {
    placement.normal =
        Overlaps(normal, screen) ? normal : Centred(screen, normal.width, normal.height);
  }
  placement.maximized = saved.showCommand == kShowMaximized;
  return placement;
}

WindowPlacementRecord PlacementRecordOf(const ScreenRect& normal, bool maximized, bool minimized) {
  WindowPlacementRecord record{};
  record.length = sizeof record;
  record.showCommand = minimized ? kShowMinimized : maximized ? kShowMaximized : kShowNormal;
  record.minPosition[0] = record.minPosition[1] = -1;
  record.maxPosition[0] = record.maxPosition[1] = -1;
  record.normalLeft = normal.left;
  record.normalTop = normal.top;
  record.normalRight = normal.left + normal.width;
  record.normalBottom = normal.top + normal.height;
  return record;
}

}  // namespace kestrin
