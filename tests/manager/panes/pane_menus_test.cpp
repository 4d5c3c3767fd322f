// Which items of the panes' context menus are greyed, by what the manager knows when one opens.

#include "manager/panes/pane_menus.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrin {
namespace {

// The menu as one text: each item's command ('-' a separator) and 'x' when it is greyed.
std::string Shape(const std::vector<PopupItem>& items) {
  std::string text;
  for (const PopupItem& item : items) {
    if (!text.empty()) text += ' ';
    text += item.command == 0 ? "-" : std::to_string(item.command);
    if (item.greyed) text += 'x';
  }
  return text;
}

TEST(PaneMenus, SwitchListGreying) {
  struct Case {
    bool search, virtualHub, segmentView;
    const char* shape;
  } cases[] = {
      {false, false, false, "5511 5512 - 5513 - 5515 - 5516 - 5517"},
      {true, false, false, "5511 5512x -x 5513x -x 5515 -x 5516x - 5517x"},
      {false, true, false, "5511 5512x - 5513 - 5515 - 5516 - 5517"},
      {false, false, true, "5511 5512 - 5513 - 5515 - 5516 - 5517x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(Shape(SwitchListMenu(c.search, c.virtualHub, c.segmentView)), c.shape);
  }
}

TEST(PaneMenus, HistoryAlertAndScanDetailGreyedWhileASearchRuns) {
  EXPECT_EQ(Shape(HistoryListMenu(false)), "5518");
  EXPECT_EQ(Shape(HistoryListMenu(true)), "5518x");
  EXPECT_EQ(Shape(AlertListMenu(false)), "5521");
  EXPECT_EQ(Shape(AlertListMenu(true)), "5521x");
  EXPECT_EQ(Shape(ScanDetailMenu(false)), "5519");
  EXPECT_EQ(Shape(ScanDetailMenu(true)), "5519x");
}

TEST(PaneMenus, DeviceListGreying) {
  struct Case {
    DeviceMenuState state;
    const char* shape;
  } cases[] = {
      {{false, false, false, false}, "5531 5533x - 5534x - 5535 - 5537x"},
      {{false, true, true, false}, "5531 5533 - 5534 - 5535 - 5537x"},
      {{true, true, true, false}, "5532 5533 - 5534 - 5535 - 5537x"},
      {{false, true, true, true}, "5531 5533x -x 5534 -x 5535x - 5537x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shape);
    EXPECT_EQ(Shape(DeviceListMenu(c.state)), c.shape);
  }
}

}  // namespace
}  // namespace kestrin
