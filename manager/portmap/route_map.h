#pragma once
// The route map: a small modal dialog that the info pane's device commands open. It shows a
// fixed picture, two copies of the 34- to 48-port panel image on the port map's background under
// three caption rows (system name, vendor name, IP address) that keep their dash placeholders: it
// takes no device, reads no file and fills in nothing. Its only action is closing.
//
// This core holds the dialog's template, which statics take the picture's colours, and the
// picture as shapes for the Qt layer to paint.

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "manager/portmap/panel_layout.h"

namespace kestrin {

// The dialog's size in dialog units, and its caption.
inline constexpr int kRouteMapWidthUnits = 500;
inline constexpr int kRouteMapHeightUnits = 302;
inline constexpr char16_t kRouteMapCaption[] = u"デバイスのルートマップ";

// Control ids of the template.
inline constexpr int kRouteMapBackButton = 1;      // "戻る", the default button
inline constexpr int kRouteMapCancel = 2;          // Escape or the close box
inline constexpr int kRouteMapPictureArea = 106;   // the picture, a simple static without text
inline constexpr int kRouteMapFirstCaption = 561;  // the captions' ids start here

// The picture's background is the port map's (kPanelBackground); it shows the 34- to 48-port
// panel image (kPanelImage34To48, 244 x 20 pixels) twice.

enum class RouteMapControlKind { kStatic, kPicture, kDefaultButton };

// One control of the template, its rectangle in dialog units.
struct RouteMapControl {
  int id;
  RouteMapControlKind kind;
  std::u16string_view text;
  int x;
  int y;
  int width;
  int height;
};

// The template's controls in creation order.
std::span<const RouteMapControl> RouteMapControls();

// Whether a static takes the picture's colours (transparent ground, black text, the background
// colour behind it): the statics 561 to 580. Every other control keeps the default colouring.
bool RouteMapStaticOnPicture(int controlId);
inline constexpr uint32_t kRouteMapCaptionText = 0x00000000;

// The picture painted over the picture area of `width` x `height` pixels: the area filled with
// the background, the panel image copied unscaled to two places, and an etched separator (a grey
// line and a white one) just under the area.
struct RouteMapCopy {
  int x;  // where the image's top left corner lands
  int y;
  int width;  // the block copied from the image's top left corner
  int height;
};
struct RouteMapLine {
  int x1;
  int y1;
  int x2;
  int y2;
  uint32_t colour;
  int width;
};
struct RouteMapPicture {
  int fillWidth;
  int fillHeight;
  uint32_t fillColour;
  std::array<RouteMapCopy, 2> copies;
  std::array<RouteMapLine, 2> separator;
};
// `imageWidth` and `imageHeight` are those of the loaded panel image (0 x 0 when it could not be
// loaded): a copy never takes more than the image holds, so no undefined pixels reach the screen.
RouteMapPicture RouteMapPictureOf(int width, int height, int imageWidth, int imageHeight);

}  // namespace kestrin
