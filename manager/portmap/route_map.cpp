#include "manager/portmap/route_map.h"

#include <algorithm>

namespace kestrin {
namespace {

// The three caption values keep the template's placeholder whatever device was chosen.
constexpr char16_t kDashes[] = u"--------------  --  --  --  --  --  ---";

constexpr RouteMapControl kControls[] = {
    {561, RouteMapControlKind::kStatic, u"システム名", 6, 6, 30, 8},
    {562, RouteMapControlKind::kStatic, u"ベンダー名", 6, 20, 30, 8},
    {563, RouteMapControlKind::kStatic, u"IPアドレス", 6, 34, 30, 8},
    {564, RouteMapControlKind::kStatic, kDashes, 40, 6, 120, 8},
    {565, RouteMapControlKind::kStatic, kDashes, 40, 20, 120, 8},
    {566, RouteMapControlKind::kStatic, kDashes, 40, 34, 120, 8},
    {kRouteMapPictureArea, RouteMapControlKind::kPicture, u"", 0, 0, 500, 272},
    {kRouteMapBackButton, RouteMapControlKind::kDefaultButton, u"戻る", 220, 280, 60, 15},
};

constexpr int kLastCaptionColoured = 580;

// The block taken from the image: a little wider than the 244-pixel image itself.
constexpr int kCopyWidth = 248;
constexpr int kCopyHeight = 20;
struct Point {
  int x;
  int y;
};
constexpr Point kCopyPlaces[] = {{10, 74}, {310, 160}};

constexpr uint32_t kSeparatorGrey = 0x00969696;
constexpr uint32_t kSeparatorWhite = 0x00FFFFFF;

}  // namespace

std::span<const RouteMapControl> RouteMapControls() { return kControls; }

bool RouteMapStaticOnPicture(int controlId) {
  return controlId >= kRouteMapFirstCaption && controlId <= kLastCaptionColoured;
}

RouteMapPicture RouteMapPictureOf(int width, int height, int imageWidth, int imageHeight) {
  RouteMapPicture picture{};
  picture.fillWidth = width;
  picture.fillHeight = height;
  picture.fillColour = kPanelBackground;
  // The block asked for is 4 pixels wider than the image; only what the image holds is copied,
  // and the background shows where it ends.
  const int copyWidth = std::clamp(imageWidth, 0, kCopyWidth);
  const int copyHeight = std::clamp(imageHeight, 0, kCopyHeight);
  for (size_t i = 0; i < picture.copies.size(); ++i) {
    picture.copies[i] = {kCopyPlaces[i].x, kCopyPlaces[i].y, copyWidth, copyHeight};
  }
  picture.separator[0] = {0, height, width, height, kSeparatorGrey, 1};
  picture.separator[1] = {0, height + 1, width, height + 1, kSeparatorWhite, 1};
  return picture;
}

}  // namespace kestrin
