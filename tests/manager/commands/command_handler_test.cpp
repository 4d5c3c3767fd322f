// The main menu's commands as the core carries them out: their guards in order, the dialogs they
// open, what they write and exactly which requests reach the engine.

#include "manager/commands/command_handler.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <utility>

#include "common/os_class.h"
#include "common/white_list_path.h"
#include "manager/command_ids.h"
#include "manager/commands/white_list_lines.h"
#include "manager/link/engine_notice.h"
#include "manager/pane_refresh.h"
#include "manager/panes/tree_pane.h"
#include "manager/tables/view_tables.h"
#include "manager/window/pane_focus.h"
#include "tests/manager/command_fixture.h"
#include "tests/manager/pane_file_bytes.h"

namespace kestrin {
namespace {

using testing::CommandTest;
using Refresh = testing::FakeManagerUi::Refresh;
using PaneCall = testing::FakeManagerUi::PaneCommandCall;

constexpr char16_t kEngineNotStarted[] =
    u"検索エンジンは未起動です。検索エンジンの起動を行って下さい。";
constexpr char16_t kSearchWindowOpen[] =
    u"デバイス検索ウィンドウが起動中です。\r\n本操作を終えて下さい。";

using CommandHandlerTest = CommandTest;

// Waits for the device-list exports asked for so far to end.
void ExportsEnd(Manager& manager) { manager.csvExports.Finish(); }

TEST_F(CommandHandlerTest, NewGroupRefusesTheEleventhAndTellsTheEngineOfANewOne) {
  // Ten groups: message 2060 and no dialog.
  for (int g = 2; g < kMaxGroups; ++g) AddGroup(manager.record, "more");
  ASSERT_EQ(MainCommandHandler(manager, IDM_NEW_GROUP, 0), 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
  EXPECT_EQ(ui.boxes[0].text,
            u"登録可能なグループ情報のMAXに達しています。\r\n新規分類グループの登録は行えません。");
  EXPECT_TRUE(ui.dialogs.empty());

  // Nine groups: the dialog; cancelled, nothing is written or sent.
  manager.record.groupCount = 9;
  ui.boxes.clear();
  MainCommandHandler(manager, IDM_NEW_GROUP, 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].dialog, DialogId::kNewGroup);
  EXPECT_FALSE(FileWritten());
  EXPECT_TRUE(Requests().empty());

  // OK: the record is written, then exactly one "S4A" with the new group's id.
  ui.dialogAnswer = [](Manager& m, DialogId, DialogParams&) {
    AddGroup(m.record, "Sales");
    return kDialogOk;
  };
  const uint16_t newId = manager.record.nextGroupId;
  MainCommandHandler(manager, IDM_NEW_GROUP, 0);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(FileRecord().groupCount, 10);
  EXPECT_EQ(FileRecord().groups[9].groupId, newId);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4A");
  EXPECT_EQ(Word(requests[0], 48), newId);
  EXPECT_EQ(Word(requests[0], 50), 0);
  // The tree is rebuilt once the command has returned, keeping what the user opened.
  EXPECT_TRUE(ui.treeRebuilds.empty());
  ui.RunPosted(true);
  EXPECT_EQ(ui.treeRebuilds, (std::vector<std::pair<bool, bool>>{{false, false}}));
  EXPECT_EQ(manager.tree.groups.back().text, u"Name [Sales]");
}

TEST_F(CommandHandlerTest, AFailedSettingsWriteSendsNothing) {
  SettingsFileUnwritable();
  const uint16_t nextId = manager.record.nextGroupId;
  ui.dialogAnswer = [](Manager& m, DialogId, DialogParams&) {
    AddGroup(m.record, "Sales");
    return kDialogOk;
  };
  MainCommandHandler(manager, IDM_NEW_GROUP, 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
  EXPECT_TRUE(Requests().empty());
  ui.RunPosted(true);
  EXPECT_TRUE(ui.treeRebuilds.empty());
  // The group is gone again; its id stays taken.
  EXPECT_EQ(manager.record.groupCount, 2);
  EXPECT_EQ(manager.record.nextGroupId, nextId + 1);
}

TEST_F(CommandHandlerTest, NewSwitchGuardsInOrderThenOneRequestWithThePair) {
  struct Case {
    const char* name;
    uint32_t status;
    size_t switches;
    int groups;
    std::u16string box;
  };
  const Case cases[] = {
      {"engine not running", 0, 100, 0, kEngineNotStarted},
      {"a hundred hubs", kEnginePresent, 100, 0,
       u"登録可能なスイッチングハブの上限に達しています。\r\n新規検索スイッチングハブの登録は行え"
       u"ません。"},
      {"no group", kEnginePresent, 99, 0,
       u"分類グループの登録が行われていません。\r\n分類グループの登録は必須です。"},
      {"every guard passes", kEnginePresent, 99, 2, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.boxes.clear();
    ui.dialogs.clear();
    manager.link.engineStatus = c.status;
    manager.tables.switches.rows.resize(c.switches);
    manager.record.groupCount = static_cast<uint8_t>(c.groups);
    MainCommandHandler(manager, IDM_NEW_SWITCH, 0);
    if (c.box.empty()) {
      EXPECT_TRUE(ui.boxes.empty());
      ASSERT_EQ(ui.dialogs.size(), 1u);
      EXPECT_EQ(ui.dialogs[0].dialog, DialogId::kNewSwitch);
      // The user chooses the group.
      EXPECT_NE(ui.dialogs[0].params.first, -1);
    } else {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].text, c.box);
      EXPECT_TRUE(ui.dialogs.empty());
    }
  }
  EXPECT_TRUE(Requests().empty());

  ui.dialogAnswer = [](Manager& m, DialogId, DialogParams& params) {
    params.first = m.record.groups[1].groupId;
    params.second = AddSwitch(m.record, 1, {198, 18, 1, 2});
    return kDialogOk;
  };
  const uint16_t switchId = manager.record.nextSwitchId;
  MainCommandHandler(manager, IDM_NEW_SWITCH, 0);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4E");
  EXPECT_EQ(Word(requests[0], 48), manager.record.groups[1].groupId);
  EXPECT_EQ(Word(requests[0], 50), switchId);
  EXPECT_EQ(FileRecord().groups[1].switchCount, 1);
  // The switch status table holds the new hub.
  ASSERT_EQ(manager.tables.switches.rows.size(), 1u);
  EXPECT_EQ(manager.tables.switches.rows[0].entry.switchNumber, switchId);
}

TEST_F(CommandHandlerTest, StoppingASearchAsksFirstAndNoSendsNothing) {
  // No search: nothing at all.
  MainCommandHandler(manager, IDM_STOP_SEARCH, 0);
  EXPECT_TRUE(ui.boxes.empty());
  manager.link.engineStatus |= kEngineTimerSearch;
  ui.answers = {kAnswerNo, kAnswerYes};
  MainCommandHandler(manager, IDM_STOP_SEARCH, 0);
  EXPECT_TRUE(Requests().empty());
  MainCommandHandler(manager, IDM_STOP_SEARCH, 0);
  ASSERT_EQ(ui.boxes.size(), 2u);
  EXPECT_EQ(ui.boxes[1].kind, MessageKind::kConfirm);
  EXPECT_EQ(ui.boxes[1].buttons, MessageButtons::kYesNo);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S2");
}

// Applying the white list asks the engine ("S42"), reads the alert list and the hub's devices again
// once the engine answers that it applied the list, and says in the message log how many lines of
// the list no device can match.
TEST_F(CommandHandlerTest, ApplyingTheWhiteListReloadsTheAlertListAndCountsUnusableLines) {
  const std::string list = dir.File("white.txt");
  testing::WriteWholeFile(list,
                          "1001C14ABCDEF,3Sato\r\n"
                          "100:1c:14:ab:cd:ef\r\n"  // a MAC with separators
                          "2198.018.0.5\r\n"        // an address with a leading zero
                          "2198.18.0.21\r\n");
  uint32_t error = 0;
  ASSERT_EQ(WhiteListPathWrite(PathArg(dir.File("Install/white.list")), list, &error), 0);
  auto alert = [](uint32_t key) {
    testing::AlertFields fields;
    fields.key = key;
    return testing::AlertFieldsRecord(fields);
  };
  testing::WriteWholeFile(dir.File("Project/alert_dev.List"), alert(11) + alert(12));
  LoadAlertTable(manager);
  ASSERT_EQ(manager.tables.alerts.rows.size(), 2u);
  manager.view.selectedAlertKey = 12;

  MainCommandHandler(manager, IDM_APPLY_WHITE_LIST, 0);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S420");
  // The count, then each such line with its number.
  ASSERT_EQ(ui.log.size(), 3u);
  for (const auto& line : ui.log) EXPECT_EQ(line.second, kLogError);
  EXPECT_EQ(
      ui.log[0].first.rfind(u"ホワイトリストの 2 行は、どのデバイスにも当てはまらないため", 0), 0u);
  EXPECT_EQ(ui.log[1].first, u"　2 行目: 100:1c:14:ab:cd:ef");
  EXPECT_EQ(ui.log[2].first, u"　3 行目: 2198.018.0.5");

  // Nothing is read before the engine answers that it applied the list; then the alert list and
  // the selected hub's devices (their white-list marks and administrators) are read again.
  testing::WriteWholeFile(dir.File("Project/alert_dev.List"), alert(11));
  EXPECT_EQ(ui.RunPosted(true), 0);
  EXPECT_EQ(manager.tables.alerts.rows.size(), 2u);
  MailslotMessage applied{};
  MailslotCodeSet(applied, "S420", "00");
  EngineNoticeApply(manager, applied);
  ASSERT_EQ(manager.tables.alerts.rows.size(), 1u);
  EXPECT_EQ(ui.refreshes, (std::vector<Refresh>{{Pane::kList, kListRefreshAlerts, 0},
                                                {Pane::kInfo, kInfoRefreshLinkedDevices, 1}}));

  // A list every line of which some device can match adds no line to the log.
  testing::WriteWholeFile(list, "1001C14ABCDEF,3Sato\r\n2198.18.0.21\r\n");
  ui.log.clear();
  MainCommandHandler(manager, IDM_APPLY_WHITE_LIST, 0);
  EXPECT_EQ(Requests().size(), 1u);
  EXPECT_TRUE(ui.log.empty());
}

// The unusable lines are named with their numbers as the file counts lines (CR, LF and CR LF end
// one each; empty lines count), in the encoding the list was written in; a huge list names only
// the first ten and says how many more there are.
TEST(WhiteListLinesTest, UnusableLinesAreNamedBoundedAndReadable) {
  const std::string name = "\xE5\xB1\xB1\xE7\x94\xB0";  // 山田 in UTF-8
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::u16string> named;
  };
  const Case cases[] = {
      {"line ends of every kind, an empty line",
       "1001C14ABCDEF\r\n\n100-1C-14-AB-CD-EF\r2198.18.0.21\n2198.18.00.2,3Ito\r\n",
       {u"　3 行目: 100-1C-14-AB-CD-EF", u"　5 行目: 2198.18.00.2,3Ito"}},
      {"UTF-8",
       "1001C14ABCDEF,3" + name + "\n100:1C:14:AB:CD:EF,3" + name + "\n",
       {u"　2 行目: 100:1C:14:AB:CD:EF,3山田"}},
      {"Shift_JIS",
       "1001C14ABCDEF,3\x8E\x52\x93\x63\n1xx,3\x8E\x52\x93\x63\n",
       {u"　2 行目: 1xx,3山田"}},
      {"Shift_JIS half-width katakana that read as UTF-8 too",
       "1001C14ABCDEF,3\xD5\xB7\n1xx,3\xD5\xB7\n",
       {u"　2 行目: 1xx,3ﾕｷ"}},
      {"EUC-JP", "1001C14ABCDEF\n1xx,3\xB7\xD0\xCD\xFD\xC9\xF4\n", {u"　2 行目: 1xx,3経理部"}},
      {"UTF-16LE with its mark",
       std::string("\xFF\xFE"
                   "1\0x\0,\0"
                   "3\0\x71\x5C\x30\x75\n\0",
                   16),
       {u"　1 行目: 1x,3山田"}},
      {"a line too long to show whole",
       "1" + std::string(100, 'x') + "\n",
       {u"　1 行目: 1" + std::u16string(79, u'x') + u"…"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<std::u16string> log = WhiteListUnusableLines(c.text);
    ASSERT_EQ(log.size(), c.named.size() + 1);
    EXPECT_EQ(log[0].rfind(u"ホワイトリストの " +
                               std::u16string(1, u'0' + char16_t(c.named.size())) + u" 行は",
                           0),
              0u);
    EXPECT_EQ(std::vector<std::u16string>(log.begin() + 1, log.end()), c.named);
  }

  std::string huge;
  for (int i = 0; i < 5000; ++i) huge += "1bad\r\n";
  const std::vector<std::u16string> log = WhiteListUnusableLines(huge);
  ASSERT_EQ(log.size(), 1 + kWhiteListLinesNamed + 1);
  EXPECT_EQ(log[0].rfind(u"ホワイトリストの 5000 行は", 0), 0u);
  EXPECT_EQ(log[10], u"　10 行目: 1bad");
  EXPECT_EQ(log[11].rfind(u"　ほか 4990 行", 0), 0u);
}

TEST_F(CommandHandlerTest, SmallCommands) {
  // The keyword search only says when the last search saw no device.
  MainCommandHandler(manager, IDM_KEYWORD_SEARCH, 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, u"検索対象のデバイス情報がメインビューに表示されていません。");
  manager.link.searchCounters.devicesInTable = 1;
  MainCommandHandler(manager, IDM_KEYWORD_SEARCH, 0);
  EXPECT_EQ(ui.boxes.size(), 1u);

  // Clearing the log, closing, the about box and its button.
  ui.AppendMessageLog(u"line", kLogNormal);
  MainCommandHandler(manager, IDM_CLEAR_MESSAGES, 0);
  EXPECT_TRUE(ui.log.empty());
  MainCommandHandler(manager, IDM_EXIT, 0);
  EXPECT_EQ(ui.closes, 0);
  ui.RunPosted(true);
  EXPECT_EQ(ui.closes, 1);
  MainCommandHandler(manager, IDM_ABOUT_BUTTON, 0);
  EXPECT_TRUE(ui.about.empty());
  ui.RunPosted(true);
  EXPECT_NE(ui.about.find(u"バージョン 0."), std::u16string::npos);

  // The segment view's switch flips and the tree follows.
  MainCommandHandler(manager, IDM_SEGMENT_VIEW, 0);
  EXPECT_EQ(manager.view.segmentView, 1);
  ui.RunPosted(true);
  EXPECT_TRUE(manager.tree.segmentsShown);
  MainCommandHandler(manager, IDM_SEGMENT_VIEW, 0);
  EXPECT_EQ(manager.view.segmentView, 0);
  ui.RunPosted(true);
  EXPECT_FALSE(manager.tree.segmentsShown);

  // Not this handler's: the new-device periods and unknown ids.
  EXPECT_EQ(MainCommandHandler(manager, IDM_NEW_DEVICES, 0), 0);
  EXPECT_EQ(MainCommandHandler(manager, IDM_NEW_DEVICES + 11, 0), 0);
  EXPECT_EQ(MainCommandHandler(manager, 4999, 0), 0);
  EXPECT_EQ(MainCommandHandler(manager, IDM_EXTRACT_DISK_TOOL, 0), 1);
}

TEST_F(CommandHandlerTest, DialogCommandsAndWhatFollowsThem) {
  ui.dialogAnswer = [](Manager&, DialogId, DialogParams&) { return kDialogOk; };
  struct Case {
    uint32_t command;
    DialogId dialog;
    std::vector<int> menuUpdates;
    std::vector<Refresh> refreshes;
  };
  const Case cases[] = {
      {IDM_WHITE_LIST, DialogId::kWhiteList, {kMenuUpdateNow}, {}},
      {IDM_REPORT_SCHEDULE, DialogId::kReportSchedule, {}, {}},
      {IDM_HISTORY_DELETION, DialogId::kHistoryDeletion, {}, {}},
      {IDM_ALERT_SETTINGS, DialogId::kAlertSettings, {}, {}},
      {IDM_SEARCH_CONDITIONS, DialogId::kSearchConditions, {}, {{Pane::kList, kListRefreshAll, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ui.dialogs.clear();
    ui.menuUpdates.clear();
    ui.refreshes.clear();
    EXPECT_EQ(MainCommandHandler(manager, c.command, 0), 1);
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].dialog, c.dialog);
    EXPECT_EQ(ui.menuUpdates, c.menuUpdates);
    EXPECT_EQ(ui.refreshes, c.refreshes);
  }
  EXPECT_TRUE(Requests().empty());
}

TEST_F(CommandHandlerTest, DeviceAdministratorsNeedASelectedHub) {
  MainCommandHandler(manager, IDM_DEVICE_ADMINS, 0);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(ui.boxes[0].text, u"処理対象のスイッチングハブの選択を行って下さい。");
  EXPECT_TRUE(ui.dialogs.empty());

  manager.view.selectedSwitchId = 4;
  MainCommandHandler(manager, IDM_DEVICE_ADMINS, 0);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].dialog, DialogId::kDeviceAdmins);
  EXPECT_EQ(ui.dialogs[0].params.first, 0);
  EXPECT_TRUE(ui.refreshes.empty());  // cancelled
  ui.dialogAnswer = [](Manager&, DialogId, DialogParams&) { return kDialogOk; };
  MainCommandHandler(manager, IDM_DEVICE_ADMINS, 0);
  EXPECT_EQ(ui.refreshes, (std::vector<Refresh>{{Pane::kInfo, kInfoRefreshLinkedDevices, 1}}));
}

TEST_F(CommandHandlerTest, AnOpenSearchWindowRefusesTheGuardedCommands) {
  manager.searchWindows[5] = 42;
  manager.view.selectedSwitchId = 4;
  manager.link.engineStatus |= kEngineManualSearch;
  for (const uint32_t command :
       {IDM_REFRESH, IDM_SEARCH_CONDITIONS, IDM_ALERT_SETTINGS, IDM_DEVICE_ADMINS, IDM_START_ENGINE,
        IDM_STOP_ENGINE, IDM_EDIT_DEVICE, IDM_ITEM_DETAILS}) {
    SCOPED_TRACE(command);
    ui.boxes.clear();
    ui.searchWindowsActivated.clear();
    MainCommandHandler(manager, command, 0);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
    EXPECT_EQ(ui.boxes[0].text, kSearchWindowOpen);
    EXPECT_EQ(ui.searchWindowsActivated, std::vector<uint32_t>{42});
  }
  EXPECT_TRUE(ui.dialogs.empty());
  EXPECT_TRUE(ui.dialogModes.empty());
  EXPECT_TRUE(ui.refreshes.empty());
  // The history deletion settings have no such guard.
  MainCommandHandler(manager, IDM_HISTORY_DELETION, 0);
  EXPECT_EQ(ui.dialogs.size(), 1u);
}

TEST_F(CommandHandlerTest, SortCommandsSetTheViewStateAndRefillTheirList) {
  struct Case {
    uint32_t command;
    uint8_t ViewStateBlock::*column;
    uint8_t column_;
    uint8_t ViewStateBlock::*direction;
    uint8_t direction_;
    Refresh refresh;
  };
  const Case cases[] = {
      {IDM_SORT_SWITCH + 2,
       &ViewStateBlock::switchSortColumn,
       6,
       &ViewStateBlock::switchSortDirection,
       0,
       {Pane::kList, kListRefreshSwitches, 0}},
      {IDM_SORT_SWITCH + 6,
       &ViewStateBlock::switchSortColumn,
       6,
       &ViewStateBlock::switchSortDirection,
       1,
       {Pane::kList, kListRefreshSwitches, 0}},
      {IDM_SORT_ALERT + 3,
       &ViewStateBlock::alertSortColumn,
       4,
       &ViewStateBlock::alertSortDirection,
       0,
       {Pane::kList, kListRefreshAlertsSorted, 0}},
      {IDM_SORT_DEVICE + 5,
       &ViewStateBlock::linkedSortColumn,
       9,
       &ViewStateBlock::linkedSortDirection,
       0,
       {Pane::kInfo, kInfoRefreshLinkedDevices, 0}},
      {IDM_SORT_DEVICE + 7,
       &ViewStateBlock::linkedSortColumn,
       9,
       &ViewStateBlock::linkedSortDirection,
       1,
       {Pane::kInfo, kInfoRefreshLinkedDevices, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    ui.refreshes.clear();
    EXPECT_EQ(MainCommandHandler(manager, c.command, 0), 1);
    EXPECT_EQ(manager.view.*c.column, c.column_);
    EXPECT_EQ(manager.view.*c.direction, c.direction_);
    EXPECT_EQ(ui.refreshes, std::vector<Refresh>{c.refresh});
  }
  // The direction belongs to the column: going back to column 6 of the switch list brings its
  // descending order back, another column its own.
  EXPECT_EQ(manager.view.switchColumnDirections[6], 1);
  MainCommandHandler(manager, IDM_SORT_SWITCH + 0, 0);
  EXPECT_EQ(manager.view.switchSortDirection, 0);
  MainCommandHandler(manager, IDM_SORT_SWITCH + 2, 0);
  EXPECT_EQ(manager.view.switchSortDirection, 1);
  // The menu's radio marks follow: the switch list's column 6 (5033) and its descending order
  // (5037), then the other two lists' marks.
  ASSERT_GE(ui.checked.size(), 6u);
  EXPECT_EQ(*(ui.checked.end() - 6), 5033u);
  EXPECT_EQ(*(ui.checked.end() - 5), 5037u);
}

TEST_F(CommandHandlerTest, ANewSiteNameShowsInTheSiteComboAndOnTheTreesRoot) {
  // Cancelled, or accepted without a new name: nothing to show.
  MainCommandHandler(manager, IDM_SEARCH_CONDITIONS, 0);
  EXPECT_TRUE(ui.menuUpdates.empty());
  ui.RunPosted(true);
  EXPECT_TRUE(ui.treeTexts.empty());

  ui.dialogAnswer = [](Manager& m, DialogId, DialogParams&) {
    std::strcpy(m.record.siteName, "Branch");
    return kDialogOk;
  };
  ui.refreshes.clear();
  MainCommandHandler(manager, IDM_SEARCH_CONDITIONS, 0);
  EXPECT_EQ(ui.menuUpdates, std::vector<int>{kMenuUpdateRefillSite});
  EXPECT_EQ(ui.refreshes, (std::vector<Refresh>{{Pane::kList, kListRefreshAll, 0}}));
  ui.RunPosted(true);
  ASSERT_FALSE(ui.treeTexts.empty());
  EXPECT_EQ(ui.treeTexts.back(), std::make_pair(kTreeRootData, std::u16string(u"Branch")));
}

TEST_F(CommandHandlerTest, TabMovesTheFocusOnFromWhatHasItAndAltKToTheSiteCombo) {
  using Panes = std::vector<std::pair<Pane, bool>>;
  struct Case {
    FocusTarget focused;
    Panes activated;
    int siteCombo;
  };
  const Case cases[] = {
      {FocusTarget::kTree, {{Pane::kList, true}}, 0},
      {FocusTarget::kList, {{Pane::kInfo, true}}, 0},
      {FocusTarget::kInfo, {}, 1},
      {FocusTarget::kSiteCombo, {{Pane::kTree, true}}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.focused));
    ui.focused = c.focused;
    ui.activatedPanes.clear();
    ui.siteComboFocuses = 0;
    EXPECT_EQ(MainCommandHandler(manager, IDM_NEXT_PANE, 0), 1);
    EXPECT_EQ(ui.activatedPanes, c.activated);
    EXPECT_EQ(ui.siteComboFocuses, c.siteCombo);
  }
  ui.siteComboFocuses = 0;
  EXPECT_EQ(MainCommandHandler(manager, IDM_SITE_COMBO, 0), 1);
  EXPECT_EQ(ui.siteComboFocuses, 1);
}

TEST_F(CommandHandlerTest, ItemCommandsGoToTheFocusedList) {
  manager.tables.linked.rows.resize(2);
  manager.tables.linked.rows[0].deviceKey = 70;
  manager.tables.linked.rows[0].osType = kOsPrinter;
  manager.tables.linked.rows[1].deviceKey = 71;
  manager.tables.linked.rows[1].osType = 1;
  struct Case {
    const char* name;
    int focus;
    int32_t linkedKey;
    uint32_t command;
    std::vector<PaneCall> calls;
    Pane activated;
  };
  const Case cases[] = {
      {"switch list, edit",
       kFocusSwitchList,
       -1,
       IDM_EDIT_DEVICE,
       {{Pane::kList, kCmdSwitchChange, -1}},
       Pane::kList},
      {"switch list, details",
       kFocusSwitchList,
       -1,
       IDM_ITEM_DETAILS,
       {{Pane::kList, kCmdSwitchDetails, -1}},
       Pane::kList},
      {"a printer's details",
       kFocusLinkedDevices,
       70,
       IDM_ITEM_DETAILS,
       {{Pane::kInfo, kCmdPrinterDetails, 70}},
       Pane::kInfo},
      {"a computer's details",
       kFocusLinkedDevices,
       71,
       IDM_ITEM_DETAILS,
       {{Pane::kInfo, kCmdDeviceDetails, 71}},
       Pane::kInfo},
      {"a linked device's settings",
       kFocusLinkedDevices,
       70,
       IDM_EDIT_DEVICE,
       {{Pane::kInfo, kCmdDeviceSettings, 70}},
       Pane::kInfo},
      {"no linked device chosen", kFocusLinkedDevices, -1, IDM_EDIT_DEVICE, {}, Pane::kInfo},
      {"the history list only takes the focus",
       kFocusHistoryList,
       -1,
       IDM_ITEM_DETAILS,
       {},
       Pane::kList},
      {"the scan detail only takes the focus",
       kFocusScanDetail,
       -1,
       IDM_ITEM_DETAILS,
       {},
       Pane::kInfo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.paneCommands.clear();
    ui.activatedPanes.clear();
    ListFocusSet(manager.view, c.focus);
    manager.view.selectedLinkedKey = c.linkedKey;
    EXPECT_EQ(MainCommandHandler(manager, c.command, 0), 1);
    EXPECT_EQ(ui.paneCommands, c.calls);
    ASSERT_EQ(ui.activatedPanes.size(), 1u);
    EXPECT_EQ(ui.activatedPanes[0].first, c.activated);
  }
  // Select all belongs to the alert list alone.
  ui.paneCommands.clear();
  ListFocusSet(manager.view, kFocusSwitchList);
  EXPECT_EQ(MainCommandHandler(manager, IDM_SELECT_ALL, 0), 0);
  EXPECT_TRUE(ui.paneCommands.empty());
  ListFocusSet(manager.view, kFocusAlertList);
  EXPECT_EQ(MainCommandHandler(manager, IDM_SELECT_ALL, 0), 1);
  EXPECT_EQ(ui.paneCommands, (std::vector<PaneCall>{{Pane::kList, IDM_SELECT_ALL, 0}}));
  // Registering as normal goes to the alert list's own command.
  ui.paneCommands.clear();
  MainCommandHandler(manager, IDM_REGISTER_NORMAL, 0);
  EXPECT_EQ(ui.paneCommands, (std::vector<PaneCall>{{Pane::kList, kCmdMakeRegular, 0}}));
}

// The help commands open the local pages there are, and for a page that is not there say which
// page was looked for and in which folder.
TEST_F(CommandHandlerTest, HelpOpensTheLocalPagesOrNamesThePageItLookedFor) {
  const std::u16string folder = platform::Utf8ToUtf16(dir.File("Install/help"));
  const struct {
    uint32_t command;
    const char16_t* page;
  } commands[] = {{IDM_HELP_CONTENTS, u"index.html"},
                  {IDM_HELP_SEARCH, u"keywords.html"},
                  {IDM_HELP_FAQ, u"faq.html"},
                  {IDM_HOME_PAGE, u"home.html"}};
  for (const auto& c : commands) {
    SCOPED_TRACE(c.command);
    ui.boxes.clear();
    EXPECT_EQ(MainCommandHandler(manager, c.command, 0), 1);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
    EXPECT_EQ(ui.boxes[0].text, u"ヘルプのページ " + std::u16string(c.page) +
                                    u" がありません。\r\nヘルプのページは次のフォルダに置いて下"
                                    u"さい：\r\n" +
                                    folder);
  }
  EXPECT_TRUE(ui.documents.empty());
  ASSERT_EQ(::mkdir(dir.File("Install/help").c_str(), 0700), 0);
  testing::WriteWholeFile(dir.File("Install/help/index.html"), "<html></html>");
  ui.boxes.clear();
  MainCommandHandler(manager, IDM_HELP_CONTENTS, 0);
  EXPECT_TRUE(ui.boxes.empty());
  EXPECT_EQ(ui.documents, std::vector<std::u16string>{
                              platform::Utf8ToUtf16(dir.File("Install/help/index.html"))});
}

TEST_F(CommandHandlerTest, SavingTheDeviceListRemembersItsFolderAndReportsFailures) {
  // Cancelled: nothing.
  MainCommandHandler(manager, IDM_SAVE_REPORT, 0);
  ASSERT_EQ(ui.saveRequests.size(), 1u);
  EXPECT_EQ(ui.saveRequests[0].title, u"検知済みデバイスリストの保存");
  EXPECT_EQ(ui.saveRequests[0].filter, u"CSVファイル(*.csv)");
  EXPECT_EQ(ui.saveRequests[0].defaultExtension, u"csv");
  EXPECT_TRUE(ui.saveRequests[0].startFolder.empty());

  // The export runs aside; a failure is told on this thread once it has ended.
  auto exported = [this] {
    ExportsEnd(manager);
    ui.RunPosted();
  };
  ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0700), 0);
  ui.saveFile = platform::Utf8ToUtf16(dir.File("out/devices.csv"));
  MainCommandHandler(manager, IDM_SAVE_REPORT, 0);
  exported();
  EXPECT_TRUE(testing::FileExists(dir.File("out/devices.csv")));
  EXPECT_TRUE(ui.boxes.empty());

  // The next save starts where the last one went; a folder that has gone is reported.
  ui.saveFile = platform::Utf8ToUtf16(dir.File("gone/devices.csv"));
  MainCommandHandler(manager, IDM_SAVE_REPORT, 0);
  EXPECT_TRUE(ui.boxes.empty());
  exported();
  EXPECT_EQ(ui.saveRequests[2].startFolder, platform::Utf8ToUtf16(dir.File("out")));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kError);
  EXPECT_EQ(ui.boxes[0].text.rfind(u"ファイルの出力に失敗しました。", 0), 0u);
  EXPECT_NE(ui.boxes[0].text.find(platform::Utf8ToUtf16(dir.File("gone/devices.csv"))),
            std::u16string::npos);
}

TEST_F(CommandHandlerTest, ASaveAskedWhileAnExportRunsFollowsItWithoutWaiting) {
  // The first export fails and is held at its report to this thread, still running.
  std::promise<void> reached;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  bool heldUntilReleased = false;
  ui.beforePost = [&, first = true]() mutable {
    if (!std::exchange(first, false)) return;
    reached.set_value();
    // A cap, so that a save that waits for this export ends the test rather than hangs it.
    heldUntilReleased = released.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  };
  ui.saveFile = platform::Utf8ToUtf16(dir.File("gone/first.csv"));
  MainCommandHandler(manager, IDM_SAVE_REPORT, 0);
  reached.get_future().wait();

  // The second save returns at once and its export follows the first.
  ASSERT_EQ(::mkdir(dir.File("out").c_str(), 0700), 0);
  ui.saveFile = platform::Utf8ToUtf16(dir.File("out/second.csv"));
  MainCommandHandler(manager, IDM_SAVE_REPORT, 0);
  release.set_value();
  ExportsEnd(manager);
  ui.RunPosted();
  EXPECT_TRUE(heldUntilReleased) << "the second save waited for the first export";
  EXPECT_TRUE(testing::FileExists(dir.File("out/second.csv")));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_NE(ui.boxes[0].text.find(platform::Utf8ToUtf16(dir.File("gone/first.csv"))),
            std::u16string::npos);
}

TEST_F(CommandHandlerTest, RefreshRebuildsTheTables) {
  AddSwitch(manager.record, 0, {198, 18, 0, 1});
  MainCommandHandler(manager, IDM_REFRESH, 0);
  EXPECT_EQ(manager.tables.switches.rows.size(), 1u);
  EXPECT_EQ(ui.refreshes, (std::vector<Refresh>{{Pane::kList, kListRefreshAll, 0}}));
}

}  // namespace
}  // namespace kestrin
