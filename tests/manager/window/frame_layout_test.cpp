// The frame's geometry: where the toolbar row's controls go, the splitters' limits, the smallest
// window, and the lists' focus flags as the panes take the focus.

#include "manager/window/frame_layout.h"

#include <gtest/gtest.h>

#include "manager/window/pane_focus.h"

namespace kestrin {
namespace {

TEST(FrameLayoutTest, ControlsArePlacedFromTheRightEdge) {
  const FrameGeometry frame = FrameLayout(1000, 600);
  EXPECT_EQ(frame.toolbar.height, 60);
  EXPECT_EQ(frame.caseBox.left, 670);
  EXPECT_EQ(frame.updateDateBox.top, 24);
  EXPECT_EQ(frame.datePicker.left, 824);
  EXPECT_EQ(frame.datePicker.width, 120);
  const int steps[4] = {826, 856, 886, 916};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(frame.stepButtons[i].left, steps[i]);
    EXPECT_EQ(frame.stepButtons[i].width, 26);
    EXPECT_EQ(frame.stepButtons[i].top, 23);
  }
  EXPECT_EQ(frame.searchLamp.left, 954);
  EXPECT_EQ(frame.siteCombo.left, 160);
  EXPECT_EQ(frame.siteCombo.width, 650);
  EXPECT_EQ(frame.engineIcons.left, 830);
  EXPECT_EQ(frame.panes.top, kClientTop + 28);
  EXPECT_EQ(frame.panes.height, 600 - kClientTop - 28);
}

TEST(FrameLayoutTest, SplittersStayInsideTheirMargins) {
  const struct Case {
    int position, size, vertical, horizontal;
  } cases[] = {
      {100, 1000, 200, 207},
      {500, 1000, 500, 500},
      {950, 1000, 800, 840},
      {300, 300, 200, 207},  // too small for both limits: the lower one wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    EXPECT_EQ(VerticalSplitterClamp(c.position, c.size), c.vertical);
    EXPECT_EQ(HorizontalSplitterClamp(c.position, c.size), c.horizontal);
  }
}

TEST(FrameLayoutTest, TheSmallestWindow) {
  ScreenRect size = MinimumWindowSize(260, 350);
  EXPECT_EQ(size.width, 700);
  EXPECT_EQ(size.height, 600);
  size = MinimumWindowSize(680, 590);
  EXPECT_EQ(size.width, 730);
  EXPECT_EQ(size.height, 640);
}

TEST(PaneFocusTest, FlagsFollowThePaneAndItsList) {
  ViewStateBlock view{};
  ListFocusForPane(view, Pane::kList, kFocusAlertList);
  EXPECT_EQ(ListFocusCurrent(view), kFocusAlertList);
  EXPECT_EQ(view.listFocus[kFocusAlertList], 1);
  ListFocusForPane(view, Pane::kInfo, kFocusScanDetail);
  EXPECT_EQ(ListFocusCurrent(view), kFocusScanDetail);
  EXPECT_EQ(view.listFocus[kFocusAlertList], 0);
  // The message log is no list; the tree has none; a pane cannot claim another's list.
  ListFocusForPane(view, Pane::kInfo, kFocusNone);
  EXPECT_EQ(ListFocusCurrent(view), kFocusNone);
  ListFocusForPane(view, Pane::kList, kFocusLinkedDevices);
  EXPECT_EQ(ListFocusCurrent(view), kFocusNone);
  ListFocusSet(view, kFocusSwitchList);
  ListFocusForPane(view, Pane::kTree, kFocusSwitchList);
  EXPECT_EQ(ListFocusCurrent(view), kFocusNone);

  FocusTarget target = FocusTarget::kInfo;
  target = NextFocusTarget(target);
  EXPECT_EQ(target, FocusTarget::kSiteCombo);
  EXPECT_EQ(NextFocusTarget(target), FocusTarget::kTree);
  EXPECT_EQ(NextFocusTarget(FocusTarget::kTree), FocusTarget::kList);
}

}  // namespace
}  // namespace kestrin
