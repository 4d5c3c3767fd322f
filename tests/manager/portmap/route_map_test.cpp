// The route map's core: its fixed template, the statics that take the picture's colours and the
// picture's shapes.

#include "manager/portmap/route_map.h"

#include <gtest/gtest.h>

namespace kestrin {
namespace {

const RouteMapControl* Control(int id) {
  for (const RouteMapControl& control : RouteMapControls()) {
    if (control.id == id) return &control;
  }
  return nullptr;
}

TEST(RouteMapTest, TemplateHoldsTheCaptionsTheDashesThePictureAndTheBackButton) {
  struct Expected {
    int id;
    RouteMapControlKind kind;
    std::u16string_view text;
    int x, y, w, h;
  };
  const std::u16string_view dashes = u"--------------  --  --  --  --  --  ---";
  const Expected expected[] = {
      {561, RouteMapControlKind::kStatic, u"システム名", 6, 6, 30, 8},
      {562, RouteMapControlKind::kStatic, u"ベンダー名", 6, 20, 30, 8},
      {563, RouteMapControlKind::kStatic, u"IPアドレス", 6, 34, 30, 8},
      {564, RouteMapControlKind::kStatic, dashes, 40, 6, 120, 8},
      {565, RouteMapControlKind::kStatic, dashes, 40, 20, 120, 8},
      {566, RouteMapControlKind::kStatic, dashes, 40, 34, 120, 8},
      {106, RouteMapControlKind::kPicture, u"", 0, 0, 500, 272},
      {1, RouteMapControlKind::kDefaultButton, u"戻る", 220, 280, 60, 15},
  };
  ASSERT_EQ(RouteMapControls().size(), std::size(expected));
  for (const Expected& e : expected) {
    SCOPED_TRACE(e.id);
    const RouteMapControl* control = Control(e.id);
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->kind, e.kind);
    EXPECT_EQ(control->text, e.text);
    EXPECT_EQ(control->x, e.x);
    EXPECT_EQ(control->y, e.y);
    EXPECT_EQ(control->width, e.w);
    EXPECT_EQ(control->height, e.h);
  }
  EXPECT_EQ(kRouteMapWidthUnits, 500);
  EXPECT_EQ(kRouteMapHeightUnits, 302);
  EXPECT_EQ(std::u16string_view(kRouteMapCaption), u"デバイスのルートマップ");
}

TEST(RouteMapTest, StaticsFrom561To580TakeThePictureColours) {
  const std::pair<int, bool> cases[] = {{561, true},  {566, true},  {570, true},  {580, true},
                                        {560, false}, {581, false}, {106, false}, {1, false}};
  for (const auto& [id, coloured] : cases) {
    SCOPED_TRACE(id);
    EXPECT_EQ(RouteMapStaticOnPicture(id), coloured);
  }
  EXPECT_EQ(kRouteMapCaptionText, 0x000000u);
  EXPECT_EQ(kPanelBackground, 0xE6F5E6u);
}

TEST(RouteMapTest, PictureCopiesThePanelTwiceAndEtchesASeparatorUnderTheArea) {
  const RouteMapPicture picture = RouteMapPictureOf(750, 442, 244, 20);
  EXPECT_EQ(picture.fillWidth, 750);
  EXPECT_EQ(picture.fillHeight, 442);
  EXPECT_EQ(picture.fillColour, 0xE6F5E6u);
  // Unscaled copies to (10, 74) and (310, 160); the image holds 244 of the 248 columns asked for.
  EXPECT_EQ(picture.copies[0].x, 10);
  EXPECT_EQ(picture.copies[0].y, 74);
  EXPECT_EQ(picture.copies[1].x, 310);
  EXPECT_EQ(picture.copies[1].y, 160);
  for (const RouteMapCopy& copy : picture.copies) {
    EXPECT_EQ(copy.width, 244);
    EXPECT_EQ(copy.height, 20);
  }
  const RouteMapLine& grey = picture.separator[0];
  EXPECT_EQ(grey.x1, 0);
  EXPECT_EQ(grey.y1, 442);
  EXPECT_EQ(grey.x2, 750);
  EXPECT_EQ(grey.y2, 442);
  EXPECT_EQ(grey.colour, 0x969696u);
  EXPECT_EQ(grey.width, 1);
  const RouteMapLine& white = picture.separator[1];
  EXPECT_EQ(white.y1, 443);
  EXPECT_EQ(white.y2, 443);
  EXPECT_EQ(white.x2, 750);
  EXPECT_EQ(white.colour, 0xFFFFFFu);
  EXPECT_EQ(white.width, 1);
}

TEST(RouteMapTest, CopiesNeverTakeMoreThanTheImageHolds) {
  struct Case {
    int imageWidth, imageHeight, copyWidth, copyHeight;
  };
  const Case cases[] = {
      {300, 40, 248, 20},  // a larger image: the fixed block
      {244, 20, 244, 20},
      {0, 0, 0, 0},  // no image could be loaded: nothing is copied, the picture still draws
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.imageWidth);
    const RouteMapPicture picture = RouteMapPictureOf(750, 442, c.imageWidth, c.imageHeight);
    EXPECT_EQ(picture.copies[0].width, c.copyWidth);
    EXPECT_EQ(picture.copies[0].height, c.copyHeight);
    EXPECT_EQ(picture.fillColour, 0xE6F5E6u);
  }
}

}  // namespace
}  // namespace kestrin
