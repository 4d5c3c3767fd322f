// Which commands the menus enable: the engine's state, the focused list and its selection, the
// selected hub and the registered white list; the menu tables the window is built from.

#include "manager/window/menu_state.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "common/settings_files.h"
#include "common/white_list_path.h"
#include "manager/command_ids.h"
#include "manager/engine_link_state.h"
#include "manager/link/engine_status.h"
#include "manager/window/main_menu.h"
#include "tests/support/temp_dir.h"

namespace kestrin {
namespace {

// The commands in the order of the expected strings below.
constexpr uint32_t kCommands[] = {
    IDM_START_SEARCH,     IDM_STOP_ENGINE,     IDM_START_ENGINE,   IDM_WHITE_LIST,
    IDM_APPLY_WHITE_LIST, IDM_ALERT_SETTINGS,  IDM_KEYWORD_SEARCH, IDM_EDIT_DEVICE,
    IDM_ITEM_DETAILS,     IDM_REGISTER_NORMAL, IDM_SELECT_ALL,     IDM_SEARCH_CONDITIONS,
    IDM_DEVICE_ADMINS,
};

std::string Flags(const MenuStates& states) {
  std::string flags;
  for (uint32_t command : kCommands) {
    const auto found = states.find(command);
    flags += found == states.end() ? '-' : found->second ? '1' : '0';
  }
  return flags;
}

enum WhiteList { kMissing, kEmpty, kPresent };

class MenuStateTest : public ::testing::Test {
 protected:
  // The white list's state as the window learns it from "white.list" in the install folder.
  bool Applicable(WhiteList whiteList) {
    const std::string pathFile = dir.File("white.list");
    ::unlink(pathFile.c_str());
    if (whiteList != kMissing) {
      const std::string list = dir.File(whiteList == kEmpty ? "empty.txt" : "list.txt");
      testing::WriteWholeFile(list, whiteList == kEmpty ? "" : "00-1C-14-01-02-03\r\n");
      uint32_t error = 0;
      EXPECT_EQ(WhiteListPathWrite(PathArg(pathFile), list, &error), 0);
    }
    const std::string folder = dir.Path();
    return WhiteListApplicable(std::u16string(folder.begin(), folder.end()));
  }

  testing::TempDir dir;
};

TEST_F(MenuStateTest, TheRecomputation) {
  constexpr uint32_t kReady = kEnginePresent | kEngineReady;
  const struct Case {
    const char* name;
    uint32_t status;
    WhiteList whiteList;
    int focus;
    bool row;
    bool hub;
    // start search, stop engine, start engine, white list, apply, alert settings, keyword,
    // edit, details, register, select all, conditions, admins
    const char* flags;
  } cases[] = {
      {"engine stopped", 0, kPresent, kFocusNone, false, false, "0011010000010"},
      {"engine stopped, hub selected", 0, kPresent, kFocusNone, false, true, "0011010000011"},
      {"ready, switch row, hub", kReady, kPresent, kFocusSwitchList, true, true, "1101110110011"},
      {"starting, alert row", kEnginePresent, kEmpty, kFocusAlertList, true, false,
       "1101010001110"},
      {"paused, linked device row", kReady | kEnginePaused, kMissing, kFocusLinkedDevices, true,
       true, "1101010110011"},
      {"switch list without a row", kReady, kPresent, kFocusSwitchList, false, true,
       "1101110000011"},
      {"history row: no item command", kReady, kPresent, kFocusHistoryList, true, true,
       "1101110000011"},
      {"scan detail row", kReady, kPresent, kFocusScanDetail, true, true, "1101110000011"},
      {"manual search, switch row", kReady | kEngineManualSearch, kPresent, kFocusSwitchList, true,
       true, "0101010010000"},
      {"timer search, alert row", kReady | kEngineTimerSearch, kPresent, kFocusAlertList, true,
       true, "0101010000000"},
      {"timer search, linked row", kReady | kEngineTimerSearch, kEmpty, kFocusLinkedDevices, true,
       false, "0101010010000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MenuStateInput input;
    input.engineStatus = c.status;
    input.whiteListApplicable = Applicable(c.whiteList);
    input.focusedList = c.focus;
    input.rowSelected = c.row;
    input.hubSelected = c.hub;
    EXPECT_EQ(Flags(MenuStateCompute(input)), c.flags);
  }
}

TEST_F(MenuStateTest, AtCreation) {
  // The item commands, registrations and settings wait for the first recomputation.
  const struct Case {
    uint32_t status;
    WhiteList whiteList;
    const char* flags;
  } cases[] = {
      {0, kPresent, "00100000000-0"},
      {kEnginePresent, kPresent, "11001000000-0"},
      {kEnginePresent, kEmpty, "11000000000-0"},
      {kEnginePresent, kMissing, "11000000000-0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    EXPECT_EQ(Flags(MenuStateAtCreation(c.status, Applicable(c.whiteList))), c.flags);
  }
}

TEST(MainMenuTest, TheMenuBarAndItsSubMenus) {
  const auto bar = MainMenu();
  ASSERT_EQ(bar.size(), 6u);
  EXPECT_EQ(std::u16string(bar[0].text), u"ファイル(&F)");
  EXPECT_EQ(std::u16string(bar[4].text), u"ネットワーク検索エンジン/検索状況(&S)");
  // The report sub-menu is item 8 of the file menu, the new devices item 3 of the engine menu,
  // the sort orders item 0 of the view menu with its three lists.
  const MenuItemSpec& report = bar[0].items[8];
  EXPECT_EQ(report.kind, MenuItemKind::kSubMenu);
  EXPECT_EQ(std::u16string(report.text), u"検知デバイスのレポート出力(&L)");
  EXPECT_EQ(report.items.size(), 4u);
  const MenuItemSpec& newDevices = bar[4].items[3];
  EXPECT_EQ(newDevices.kind, MenuItemKind::kSubMenu);
  ASSERT_EQ(newDevices.items.size(), 12u);
  EXPECT_EQ(newDevices.items[0].command, 5073u);
  EXPECT_EQ(newDevices.items[11].command, 5084u);
  const MenuItemSpec& sort = bar[2].items[0];
  EXPECT_EQ(sort.pictureId, 264);
  ASSERT_EQ(sort.items.size(), 3u);
  EXPECT_EQ(std::u16string(sort.items[2].text), u"リンクデバイス(&D)");

  // Every command of the menus once; the pictures of the table.
  std::map<uint32_t, int> pictures;
  std::function<void(std::span<const MenuItemSpec>)> walk = [&](auto items) {
    for (const MenuItemSpec& item : items) {
      if (item.kind == MenuItemKind::kSubMenu) walk(item.items);
      if (item.kind != MenuItemKind::kCommand) continue;
      EXPECT_EQ(pictures.count(item.command), 0u) << item.command;
      pictures[item.command] = item.pictureId;
    }
  };
  walk(bar);
  const std::pair<uint32_t, int> expected[] = {
      {IDM_NEW_GROUP, 202},
      {IDM_NEW_SWITCH, 263},
      {IDM_WHITE_LIST, 203},
      {IDM_KEYWORD_SEARCH, 204},
      {IDM_START_SEARCH, 205},
      {IDM_ITEM_DETAILS, 207},
      {IDM_EDIT_DEVICE, 206},
      {IDM_REGISTER_NORMAL, 209},
      {IDM_REFRESH, 210},
      {IDM_SEARCH_CONDITIONS, 211},
      {IDM_ALERT_SETTINGS, 212},
      {IDM_HISTORY_DELETION, 208},
      {IDM_DEVICE_ADMINS, 215},
      {IDM_HELP_CONTENTS, 213},
      {IDM_ABOUT, 214},
      {IDM_SELECT_ALL, 0},
      {IDM_EXIT, 0},
  };
  for (const auto& [command, picture] : expected) EXPECT_EQ(pictures[command], picture) << command;
  EXPECT_EQ(pictures.size(), 28u + 23u + 12u);  // with the sort and new-device items
}

TEST(MainMenuTest, SortItemsAndTheirMarks) {
  SortItem item;
  ASSERT_TRUE(SortItemOf(5033, item));
  EXPECT_EQ(item.list, kSortSwitches);
  EXPECT_FALSE(item.direction);
  EXPECT_EQ(item.value, 6);
  ASSERT_TRUE(SortItemOf(5045, item));
  EXPECT_EQ(item.list, kSortAlerts);
  EXPECT_TRUE(item.direction);
  EXPECT_EQ(item.value, 1);
  ASSERT_TRUE(SortItemOf(5051, item));
  EXPECT_EQ(item.list, kSortLinked);
  EXPECT_EQ(item.value, 9);
  EXPECT_FALSE(SortItemOf(5054, item));
  EXPECT_FALSE(SortItemOf(5030, item));

  ViewStateBlock view = ViewStateDefaults();
  EXPECT_EQ(SortItemsChecked(view), (std::vector<uint32_t>{5032, 5036, 5038, 5044, 5046, 5052}));
  view.switchSortColumn = 8;
  view.switchColumnDirections[8] = 1;
  view.alertSortColumn = 6;
  view.linkedSortColumn = 9;
  view.linkedColumnDirections[9] = 1;
  view.linkedColumnDirections[1] = 0;
  EXPECT_EQ(SortItemsChecked(view), (std::vector<uint32_t>{5035, 5037, 5043, 5044, 5051, 5053}));
}

TEST(MainMenuTest, ContextMenuPictures) {
  const std::pair<uint32_t, int> cases[] = {{5521, 209}, {5505, 208}, {5517, 208}, {5513, 206},
                                            {5535, 206}, {5531, 207}, {5532, 207}, {5514, 216},
                                            {5502, 223}, {5533, 217}, {5511, 0},   {5001, 0}};
  for (const auto& [command, picture] : cases) {
    EXPECT_EQ(PopupMenuPictureId(command), picture) << command;
  }
}

TEST(MainMenuTest, ToolbarAndAccelerators) {
  const auto toolbar = ToolbarCommands();
  EXPECT_EQ(
      std::vector<uint32_t>(toolbar.begin(), toolbar.end()),
      (std::vector<uint32_t>{IDM_EXIT, 0, IDM_KEYWORD_SEARCH, IDM_START_SEARCH, IDM_STOP_SEARCH, 0,
                             IDM_REFRESH, 0, IDM_SEARCH_CONDITIONS, 0, IDM_HELP_CONTENTS}));
  std::map<std::string, uint32_t> keys;
  for (const AcceleratorSpec& accelerator : Accelerators())
    keys[accelerator.key] = accelerator.command;
  EXPECT_EQ(keys["F1"], IDM_HELP_CONTENTS);
  EXPECT_EQ(keys["F4"], IDM_START_SEARCH);
  EXPECT_EQ(keys["Shift+Tab"], IDM_NEXT_PANE);
  EXPECT_EQ(keys["Alt+K"], IDM_SITE_COMBO);
  EXPECT_EQ(keys["Alt+/"], IDM_ABOUT);
  EXPECT_EQ(std::u16string(SegmentViewItemText(false)),
            u"IPセグメント分類ビューの表示ON/OFF(&P)    ON");
  EXPECT_EQ(std::u16string(SegmentViewItemText(true)),
            u"IPセグメント分類ビューの表示ON/OFF(&P)    OFF");
}

}  // namespace
}  // namespace kestrin
