#include "common/view_files.h"

#include <gtest/gtest.h>

#include <cstring>

namespace kestrin {
namespace {

TEST(ViewFilesTest, SortColumnsOutsideTheirSetsGoBackWithTheirDirectionsCleared) {
  struct Case {
    uint8_t switchColumn, alertColumn, linkedColumn;
    uint8_t wantSwitch, wantAlert, wantLinked;
  };
  const Case cases[] = {
      {3, 0, 1, 2, 0, 1},   {8, 6, 9, 8, 6, 9}, {0, 3, 0, 2, 0, 1},
      {255, 7, 4, 2, 0, 1}, {1, 5, 2, 1, 5, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.switchColumn));
    ViewStateBlock view = ViewStateDefaults();
    view.switchSortColumn = c.switchColumn;
    view.alertSortColumn = c.alertColumn;
    view.linkedSortColumn = c.linkedColumn;
    view.switchSortDirection = view.alertSortDirection = view.linkedSortDirection = 1;
    std::memset(view.switchColumnDirections, 1, 16);
    std::memset(view.alertColumnDirections, 1, 16);
    std::memset(view.linkedColumnDirections, 1, 16);
    ViewStateValidateSortColumns(view);
    EXPECT_EQ(view.switchSortColumn, c.wantSwitch);
    EXPECT_EQ(view.alertSortColumn, c.wantAlert);
    EXPECT_EQ(view.linkedSortColumn, c.wantLinked);
    // A reset list loses its directions; a kept one keeps them.
    const bool switchReset = c.switchColumn != c.wantSwitch;
    EXPECT_EQ(view.switchSortDirection, switchReset ? 0 : 1);
    EXPECT_EQ(view.switchColumnDirections[15], switchReset ? 0 : 1);
    const bool alertReset = c.alertColumn != c.wantAlert;
    EXPECT_EQ(view.alertSortDirection, alertReset ? 0 : 1);
    EXPECT_EQ(view.alertColumnDirections[0], alertReset ? 0 : 1);
    const bool linkedReset = c.linkedColumn != c.wantLinked;
    EXPECT_EQ(view.linkedColumnDirections[7], linkedReset ? 0 : 1);
  }
}

TEST(ViewFilesTest, SplittersStayInsideTheWindow) {
  struct Case {
    int32_t x, y, width, height, wantX, wantY;
  };
  const Case cases[] = {
      {100, 400, 1024, 768, 150, 400},  // too far left
      {750, 400, 800, 600, 680, 400},   // too far right
      {300, 100, 1024, 768, 300, 180},  // too high
      {300, 700, 1024, 768, 300, 628},  // too low
      {300, 300, 200, 200, 150, 180},   // a window too small for both limits
      {INT32_MIN, INT32_MAX, INT32_MIN, INT32_MIN, 150, 180},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    ViewStateBlock view = ViewStateDefaults();
    view.splitterX = c.x;
    view.splitterY = c.y;
    ViewStateClampSplitters(view, c.width, c.height);
    EXPECT_EQ(view.splitterX, c.wantX);
    EXPECT_EQ(view.splitterY, c.wantY);
  }
}

TEST(ViewFilesTest, LayoutDefaultsAndTheLayoutStoredAtExit) {
  const WindowLayoutRecord defaults = WindowLayoutDefaults();
  const auto* b = reinterpret_cast<const unsigned char*>(&defaults);
  EXPECT_EQ(b[0], 44);
  EXPECT_EQ(b[44], 3);
  EXPECT_EQ(defaults.splitterX, 260);
  EXPECT_EQ(defaults.splitterY, 350);
  const uint16_t switchWidths[14] = {24, 160, 120, 120, 160, 160, 80, 80, 130};
  EXPECT_EQ(std::memcmp(b + 56, switchWidths, sizeof switchWidths), 0);
  EXPECT_EQ(defaults.columnWidths[3][10], 160);  // linked devices, last of eleven
  EXPECT_EQ(defaults.columnWidths[5][9], 100);   // scan detail, last of ten
  EXPECT_EQ(defaults.columnWidths[1][7], 0);

  ViewStateBlock view = ViewStateDefaults();
  EXPECT_EQ(view.infoTabs[0], 2u);
  EXPECT_EQ(view.switchSortColumn, 2);
  EXPECT_EQ(view.linkedSortColumn, 1);
  view.toolbarShow = 0;
  view.statusBarShow = 5;
  view.splitterX = 222;
  view.splitterY = 333;
  WindowPlacementRecord placement{};
  placement.normalRight = 900;
  uint16_t widths[6][14] = {};
  widths[2][13] = 77;
  const WindowLayoutRecord stored = WindowLayoutFill(placement, view, widths);
  EXPECT_EQ(stored.placement.length, 44u);
  EXPECT_EQ(stored.placement.normalRight, 900);
  EXPECT_EQ(stored.flags, 2u);
  EXPECT_EQ(stored.splitterX, 222);
  EXPECT_EQ(stored.columnWidths[2][13], 77);
  const auto* s = reinterpret_cast<const unsigned char*>(&stored);
  for (int i = 224; i < 280; ++i) ASSERT_EQ(s[i], 0);
}

TEST(ViewFilesTest, RuntimeAreasAreNeverCarriedAcrossRuns) {
  ViewStateBlock view;
  std::memset(&view, 0x5C, sizeof view);
  ViewStateClearRuntime(view);
  const auto* b = reinterpret_cast<const unsigned char*>(&view);
  for (int i = 12; i < 132; ++i) ASSERT_EQ(b[i], 0);
  for (int i = 152; i < 238; ++i) ASSERT_EQ(b[i], 0);
  EXPECT_EQ(b[296], 0);
  EXPECT_EQ(b[295], 0x5C);
  EXPECT_EQ(b[132], 0x5C);
}

}  // namespace
}  // namespace kestrin
