#include "manager/link/progress_bar.h"

#include <gtest/gtest.h>

#include "manager/window/window_placement.h"

namespace kestrin {
namespace {

TEST(ProgressBarTest, SettingsAreClampedToTheirRanges) {
  ProgressBarModel bar;
  struct Case {
    int interval, blocks, step;
    int wantInterval, wantBlocks, wantStep;
  };
  const Case cases[] = {
      {5, 40, 0, 10, 30, 1},
      {3000, 0, 60, 2000, 1, 50},
      {100, 9, 2, 100, 9, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.interval);
    bar.SetInterval(c.interval);
    bar.SetBlocks(c.blocks, 20);
    bar.SetStep(c.step);
    EXPECT_EQ(bar.Interval(), c.wantInterval);
    EXPECT_EQ(bar.Blocks(), c.wantBlocks);
    EXPECT_EQ(bar.Step(), c.wantStep);
  }
  // Three quarters of the client's height, less 4.
  bar.SetBlocks(9, 20);
  EXPECT_EQ(bar.BlockWidth(), 11);
  EXPECT_EQ(bar.RunLength(), 99);
}

TEST(ProgressBarTest, TheRunSweepsRightThenBackInsideTheClient) {
  constexpr int kWidth = 300;
  ProgressBarModel bar;
  bar.SetBlocks(9, 20);
  bar.SetStep(2);
  int rightmost = 0;
  bool turned = false;
  bool cameBack = false;
  int previousRight = 0;
  for (int tick = 0; tick < 2000; ++tick) {
    bar.Tick(kWidth);
    const ProgressBarModel::Span span = bar.Bar(kWidth);
    ASSERT_GE(span.left, 1);
    ASSERT_LE(span.right, kWidth - 2);
    // Never longer than the run.
    if (span.right > span.left) {
      ASSERT_LE(span.right - span.left, bar.RunLength() + bar.Step());
    }
    rightmost = std::max(rightmost, span.right);
    if (span.right < previousRight) turned = true;
    if (turned && span.right <= 1) cameBack = true;
    previousRight = span.right;
  }
  EXPECT_EQ(rightmost, kWidth - 2);
  EXPECT_TRUE(turned);
  EXPECT_TRUE(cameBack);
}

TEST(WindowPlacementTest, WithoutALayoutTheWindowOpensCentred) {
  const ScreenRect screen = {0, 0, 1920, 1080};
  const WindowPlacement p = InitialWindowPlacement(WindowLayoutDefaults(), -46, screen);
  EXPECT_EQ(p.normal.left, 460);
  EXPECT_EQ(p.normal.top, 190);
  EXPECT_EQ(p.normal.width, 1000);
  EXPECT_EQ(p.normal.height, 700);
  EXPECT_FALSE(p.maximized);
}

TEST(WindowPlacementTest, ASavedPlaceIsRestoredExceptMinimisedOrOffTheScreen) {
  const ScreenRect screen = {0, 0, 1600, 900};
  struct Case {
    const char* name;
    ScreenRect saved;
    uint32_t show;
    ScreenRect want;
    bool maximized;
  };
  const Case cases[] = {
      {"normal", {100, 50, 800, 600}, kShowNormal, {100, 50, 800, 600}, false},
      {"maximised", {100, 50, 800, 600}, kShowMaximized, {100, 50, 800, 600}, true},
      {"minimised opens normally", {100, 50, 800, 600}, kShowMinimized, {100, 50, 800, 600}, false},
      {"off the screen is centred",
       {5000, 3000, 800, 600},
       kShowNormal,
       {400, 150, 800, 600},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WindowLayoutRecord layout = WindowLayoutDefaults();
    layout.placement = PlacementRecordOf(c.saved, false, false);
    layout.placement.showCommand = c.show;
    const WindowPlacement p = InitialWindowPlacement(layout, 0, screen);
    EXPECT_EQ(p.normal.left, c.want.left);
    EXPECT_EQ(p.normal.top, c.want.top);
    EXPECT_EQ(p.normal.width, c.want.width);
    EXPECT_EQ(p.normal.height, c.want.height);
    EXPECT_EQ(p.maximized, c.maximized);
  }
}

}  // namespace
}  // namespace kestrin
