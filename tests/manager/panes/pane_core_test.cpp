// The list and info panes' cores with recording views: the hub commands and the requests they
// send, the selections kept across refills, making alert devices regular, the delayed alert
// reload, the hub history's guard and the device commands.

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "common/alert_device_record.h"
#include "common/device_name_record.h"
#include "common/list_states.h"
#include "common/mailslot_message.h"
#include "common/res_string.h"
#include "common/stored_data.h"
#include "manager/command_ids.h"
#include "manager/commands/command_handler.h"
#include "manager/link/engine_notice.h"
#include "manager/manager_texts.h"
#include "manager/panes/info_pane_core.h"
#include "manager/panes/list_pane_core.h"
#include "manager/panes/tree_pane.h"
#include "manager/tables/view_tables.h"
#include "manager/views/device_choice.h"
#include "manager/window/pane_focus.h"
#include "tests/manager/command_fixture.h"
#include "tests/manager/pane_file_bytes.h"

namespace kestrin {
namespace {

using testing::AlertFields;
using testing::AlertFieldsRecord;
using testing::DeviceFields;
using testing::DeviceFieldsRecord;

// A list view that keeps each list's selection as a set of rows and answers menus from a script.
class RecordingLists : public ListPaneView {
 public:
  // The list pane's tabs 0..2; the info pane's windows from kInfo on (InfoLists).
  void ListReset(int list) override {
    ++resets[list];
    selected[list].clear();
    focused[list] = -1;
  }
  void ListSelect(int list, int row) override {
    selected[list].clear();
    if (row >= 0) selected[list].insert(row);
    focused[list] = row;
  }
  void ListAddToSelection(int tab, int row) override { selected[tab].insert(row); }
  void ListSelectAll(int tab) override { ++selectAlls[tab]; }
  std::vector<int> ListSelectedRows(int tab) const override {
    auto it = selected.find(tab);
    return it == selected.end() ? std::vector<int>{}
                                : std::vector<int>(it->second.begin(), it->second.end());
  }
  void SetAlertListNotice(std::u16string_view text) override { alertNotice = text; }
  int ListFocusedRow(int tab) const override {
    auto it = focused.find(tab);
    return it == focused.end() ? -1 : it->second;
  }
  void ListScrollToColumn(int, int) override {}
  void SetSortIndicator(int tab, int column, bool descending) override {
    arrows[tab] = {column, descending};
  }
  void SetSortIndicator(int column, bool descending) {
    arrows[kInfo + kInfoLinkedDevices] = {column, descending};
  }
  void ShowStrip(int listTab) { strips.push_back(listTab); }
  uint32_t PopupMenu(const std::vector<PopupItem>& items) override {
    menus.push_back(items);
    return menuAnswer;
  }

  static constexpr int kInfo = 10;
  std::map<int, std::set<int>> selected;
  std::map<int, int> focused;
  std::map<int, int> resets;
  std::map<int, int> selectAlls;
  std::map<int, std::pair<int, bool>> arrows;
  std::vector<int> strips;
  std::u16string alertNotice;
  std::vector<std::vector<PopupItem>> menus;
  uint32_t menuAnswer = 0;
};

// The info pane's windows seen through the same recorder, shifted past the list pane's tabs.
class InfoLists : public InfoPaneView {
 public:
  explicit InfoLists(RecordingLists& lists) : lists_(lists) {}
  void ListReset(int window) override { lists_.ListReset(RecordingLists::kInfo + window); }
  void ListSelect(int window, int row) override {
    lists_.ListSelect(RecordingLists::kInfo + window, row);
  }
  void ListScrollToColumn(int, int) override {}
  void SetSortIndicator(int column, bool descending) override {
    lists_.SetSortIndicator(column, descending);
  }
  void ShowStrip(int listTab) override { lists_.ShowStrip(listTab); }
  void ShowWindow(int window) override { windows.push_back(window); }
  uint32_t PopupMenu(const std::vector<PopupItem>& items) override {
    return lists_.PopupMenu(items);
  }

  std::vector<int> windows;

 private:
  RecordingLists& lists_;
};

class PaneCoreTest : public testing::CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Three hubs in the first group, one in the second; the tree shows the first group.
    hubA = AddSwitch(manager.record, 0, {198, 18, 0, 1});
    hubB = AddSwitch(manager.record, 0, {198, 18, 0, 2});
    hubC = AddSwitch(manager.record, 0, {198, 18, 0, 3});
    hubD = AddSwitch(manager.record, 1, {198, 18, 1, 1});
    manager.view.treeViewMode = kViewGroup;
    manager.view.shownGroupId = manager.record.groups[0].groupId;
    BuildSwitchStatusTable(manager);
    list.SetInfoPane(&info);
    info.SetListPane(&list);
  }

  // Chooses the hub's row in the switch list as a click does.
  void ChooseSwitch(uint16_t switchId) {
    for (size_t row = 0; row < list.Switches().size(); ++row) {
      if (list.Switches()[row].switchId != switchId) continue;
      lists.ListSelect(kListTabSwitches, static_cast<int>(row));
      list.RowChosen(kListTabSwitches, static_cast<int>(row));
      // The hub's devices are read aside; the list fills once the GUI thread takes them.
      ASSERT_TRUE(ui.RunUntil([this] { return !LinkedDeviceBuildPending(manager); }));
      return;
    }
    FAIL() << "hub " << switchId << " is not listed";
  }

  std::vector<uint16_t> ListedSwitches() const {
    std::vector<uint16_t> ids;
    for (const SwitchListRow& row : list.Switches()) ids.push_back(row.switchId);
    return ids;
  }

  uint16_t hubA = 0, hubB = 0, hubC = 0, hubD = 0;
  RecordingLists lists;
  InfoLists infoLists{lists};
  InfoPaneCore info{manager, infoLists};
  ListPaneCore list{manager, lists};
};

TEST_F(PaneCoreTest, TheSwitchListShowsTheViewAndKeepsItsSelectionAcrossRefills) {
  list.Refresh(kListRefreshView, 0);
  EXPECT_EQ(ListedSwitches(), (std::vector<uint16_t>{hubA, hubB, hubC}));
  ChooseSwitch(hubB);
  EXPECT_EQ(manager.view.selectedSwitchId, hubB);
  EXPECT_EQ(ui.enabled[IDM_DEVICE_ADMINS], true);

  // A refill selects the hub's row again and asks the info pane to rebuild its devices.
  ui.refreshes.clear();
  list.Refresh(kListRefreshView, 0);
  EXPECT_EQ(lists.ListSelectedRows(kListTabSwitches), std::vector<int>{1});
  EXPECT_NE(std::find(ui.refreshes.begin(), ui.refreshes.end(),
                      testing::FakeManagerUi::Refresh{Pane::kInfo, kInfoRefreshLinkedDevices,
                                                      kInfoRebuild}),
            ui.refreshes.end());

  // Another group's view no longer shows the hub: its selection goes, 5066 is greyed.
  manager.view.shownGroupId = manager.record.groups[1].groupId;
  list.Refresh(kListRefreshView, 0);
  EXPECT_EQ(ListedSwitches(), std::vector<uint16_t>{hubD});
  EXPECT_EQ(manager.view.selectedSwitchId, -1);
  EXPECT_EQ(ui.enabled[IDM_DEVICE_ADMINS], false);
}

// A hub's devices are read off the GUI thread. Choosing another hub empties the device list at
// once (nothing of the last hub shows under the new one) and fills it once read; reading the same
// hub again keeps its rows, and the chosen device, until the new ones are read.
TEST_F(PaneCoreTest, TheDeviceListFillsOnceTheHubsDevicesAreRead) {
  std::string devices;
  const uint8_t macs[3][6] = {{2, 0, 0, 0, 0, 1}, {2, 0, 0, 0, 0, 2}, {2, 0, 0, 0, 0, 3}};
  const uint16_t hubs[3] = {hubA, hubB, hubB};
  for (int d = 0; d < 3; ++d) {
    DeviceFields device;
    device.key = static_cast<uint32_t>(101 + d);
    device.switchNumber = hubs[d];
    std::memcpy(device.mac, macs[d], 6);
    devices += DeviceFieldsRecord(device);
    testing::WriteWholeFile(dir.File("Devs/" + DeviceFileName(macs[d], kDeviceNameSuffix)),
                            std::string(sizeof(DeviceNameRecord), '\0'));
  }
  testing::WriteWholeFile(dir.File("Install/device_list.all"), devices);
  auto keys = [this] {
    std::vector<uint32_t> shown;
    for (const LinkedListRow& row : info.Linked()) shown.push_back(row.deviceKey);
    return shown;
  };
  list.Refresh(kListRefreshView, 0);
  ChooseSwitch(hubA);
  EXPECT_EQ(keys(), std::vector<uint32_t>{101});

  for (size_t row = 0; row < list.Switches().size(); ++row) {
    if (list.Switches()[row].switchId != hubB) continue;
    lists.ListSelect(kListTabSwitches, static_cast<int>(row));
    list.RowChosen(kListTabSwitches, static_cast<int>(row));
  }
  EXPECT_TRUE(keys().empty());
  ASSERT_TRUE(ui.RunUntil([this] { return !LinkedDeviceBuildPending(manager); }));
  EXPECT_EQ(keys(), (std::vector<uint32_t>{102, 103}));

  info.LinkedSelected(1);
  info.Refresh(kInfoRefreshLinkedDevices, kInfoRebuild);
  EXPECT_EQ(keys(), (std::vector<uint32_t>{102, 103}));
  ASSERT_TRUE(ui.RunUntil([this] { return !LinkedDeviceBuildPending(manager); }));
  EXPECT_EQ(keys(), (std::vector<uint32_t>{102, 103}));
  EXPECT_EQ(manager.view.selectedLinkedKey, 103);
  EXPECT_EQ(lists.focused[RecordingLists::kInfo + kInfoLinkedDevices], 1);
}

TEST_F(PaneCoreTest, DeletingAHubSendsS4FAndReloadsTheAlertsLater) {
  list.Refresh(kListRefreshView, 0);
  ChooseSwitch(hubB);
  const uint16_t groupId = manager.record.groups[0].groupId;
  ui.answers = {kAnswerYes};
  list.Command(kCmdSwitchDelete, 1);

  // The slots after the hub moved down; the last one is empty.
  const ControlRecord written = FileRecord();
  EXPECT_EQ(written.groups[0].switchCount, 2);
  EXPECT_EQ(written.groups[0].switches[0].switchId, hubA);
  EXPECT_EQ(written.groups[0].switches[1].switchId, hubC);
  EXPECT_EQ(written.groups[0].switches[2].switchId, 0);
  EXPECT_EQ(ListedSwitches(), (std::vector<uint16_t>{hubA, hubC}));
  EXPECT_EQ(manager.view.selectedSwitchId, -1);

  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4F");
  EXPECT_EQ(Word(requests[0], 48), groupId);
  EXPECT_EQ(Word(requests[0], 50), hubB);
  EXPECT_EQ(Word(requests[0], 52), groupId);
  EXPECT_EQ(Word(requests[0], 54), hubB);

  // The alert list is read again only after the engine had its time, on this thread.
  manager.view.selectedAlertKey = 77;
  EXPECT_EQ(ui.RunPosted(), 0);
  ui.refreshes.clear();
  EXPECT_EQ(ui.RunPosted(true), 1);
  EXPECT_EQ(manager.view.selectedAlertKey, -1);
  EXPECT_EQ(ui.refreshes, (std::vector<testing::FakeManagerUi::Refresh>{
                              {Pane::kList, kListRefreshAlerts, kFillClear}}));
}

TEST_F(PaneCoreTest, DeletingWhileTheSegmentViewIsShownTurnsItOff) {
  list.Refresh(kListRefreshView, 0);
  manager.view.segmentView = 1;
  ui.answers = {kAnswerYes};
  list.Command(kCmdSwitchDelete, 0);
  ui.RunPosted();
  EXPECT_EQ(manager.view.segmentView, 0);
}

// The segment view's switch is the core's: deleting a hub turns the view off only once the hub is
// gone, and the view menu's item then names what it does next, as when the item itself is chosen.
TEST_F(PaneCoreTest, DeletingWithTheSegmentViewOnTurnsItOffOnlyWhenTheHubIsGone) {
  constexpr char16_t kTurnsOn[] = u"IPセグメント分類ビューの表示ON/OFF(&P)    ON";
  constexpr char16_t kTurnsOff[] = u"IPセグメント分類ビューの表示ON/OFF(&P)    OFF";
  list.Refresh(kListRefreshView, 0);
  MainCommandHandler(manager, IDM_SEGMENT_VIEW, 0);
  ui.RunPosted(true);
  ASSERT_EQ(manager.view.segmentView, 1);
  ASSERT_TRUE(manager.tree.segmentsShown);
  EXPECT_EQ(ui.texts[IDM_SEGMENT_VIEW], kTurnsOff);

  // The record cannot be written: the hub stays, and so does the segment view with its text.
  SettingsFileUnwritable();
  ui.texts.clear();
  ui.boxes.clear();
  ui.answers = {kAnswerYes};
  list.Command(kCmdSwitchDelete, 1);
  ui.RunPosted(true);
  ASSERT_EQ(ui.boxes.size(), 2u);  // the question, then the failed write
  EXPECT_EQ(ui.boxes[1].kind, MessageKind::kError);
  EXPECT_EQ(ListedSwitches(), (std::vector<uint16_t>{hubA, hubB, hubC}));
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(manager.view.segmentView, 1);
  EXPECT_TRUE(manager.tree.segmentsShown);
  EXPECT_EQ(ui.texts.count(IDM_SEGMENT_VIEW), 0u);

  // Written: the hub goes, the segment view goes off and the item says it turns it on again.
  ::rmdir(dir.File("Install/KestrinBase.ctl").c_str());
  ui.boxes.clear();
  ui.answers = {kAnswerYes};
  list.Command(kCmdSwitchDelete, 1);
  ui.RunPosted(true);
  ASSERT_EQ(ui.boxes.size(), 1u);  // the question alone
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kConfirm);
  EXPECT_EQ(ListedSwitches(), (std::vector<uint16_t>{hubA, hubC}));
  EXPECT_EQ(manager.view.segmentView, 0);
  EXPECT_FALSE(manager.tree.segmentsShown);
  EXPECT_EQ(ui.texts[IDM_SEGMENT_VIEW], kTurnsOn);
}

TEST_F(PaneCoreTest, ChangingAHubSendsS4HWithItsGroup) {
  list.Refresh(kListRefreshView, 0);
  const uint16_t groupId = manager.record.groups[0].groupId;
  ui.dialogAnswer = [&](Manager& m, DialogId dialog, DialogParams& params) {
    EXPECT_EQ(dialog, DialogId::kNewSwitch);
    EXPECT_EQ(params.first, kEditSwitchMode);
    EXPECT_EQ(params.second, hubC);
    std::strcpy(m.record.groups[0].switches[2].name, "renamed");
    params.first = groupId;
    return kDialogOk;
  };
  list.Command(kCmdSwitchChange, 2);
  EXPECT_STREQ(FileRecord().groups[0].switches[2].name, "renamed");
  EXPECT_EQ(manager.view.selectedSwitchId, hubC);
  EXPECT_EQ(lists.ListSelectedRows(kListTabSwitches), std::vector<int>{2});
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4H");
  EXPECT_EQ(Word(requests[0], 48), groupId);
  EXPECT_EQ(Word(requests[0], 50), hubC);
}

TEST_F(PaneCoreTest, MovingAHubSendsS4GWithBothGroups) {
  list.Refresh(kListRefreshView, 0);
  const uint16_t from = manager.record.groups[0].groupId;
  const uint16_t to = manager.record.groups[1].groupId;
  ui.dialogAnswer = [&](Manager& m, DialogId dialog, DialogParams& params) {
    EXPECT_EQ(dialog, DialogId::kMoveSwitch);
    EXPECT_EQ(params.second, hubA);
    // What dialog 409 does: the hub's slot goes to the other group.
    GroupRecord& source = m.record.groups[0];
    GroupRecord& target = m.record.groups[1];
    target.switches[target.switchCount++] = source.switches[0];
    std::memmove(&source.switches[0], &source.switches[1], 2 * sizeof(SwitchSlot));
    source.switches[2] = SwitchSlot{};
    --source.switchCount;
    params.first = from;
    params.third = to;
    return kDialogOk;
  };
  list.Command(kCmdSwitchMove, 0);
  EXPECT_EQ(ListedSwitches(), (std::vector<uint16_t>{hubB, hubC}));
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4G");
  EXPECT_EQ(Word(requests[0], 48), from);
  EXPECT_EQ(Word(requests[0], 50), hubA);
  EXPECT_EQ(Word(requests[0], 52), to);
  EXPECT_EQ(Word(requests[0], 54), hubA);
}

TEST_F(PaneCoreTest, HubCommandsRefuseWhatTheyCannotDo) {
  list.Refresh(kListRefreshView, 0);
  struct Case {
    const char* name;
    std::function<void()> prepare;
    uint32_t command;
    int64_t item;
    uint32_t message;
  } cases[] = {
      {"change without the engine", [&] { manager.link.engineStatus = 0; }, kCmdSwitchChange, 0,
       kMsgEngineNotStarted},
      {"move with one group", [&] { manager.record.groupCount = 1; }, kCmdSwitchMove, 0,
       kMsgMoveNoOtherGroup},
      {"move with a hundred hubs", [&] { manager.tables.switches.rows.resize(100); },
       kCmdSwitchMove, 0, kMsgMoveSwitchLimit},
      {"a row that is not there", [] {}, kCmdSwitchDetails, 7, kMsgRowUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ControlRecord record = manager.record;
    const SwitchStatusTable table = manager.tables.switches;
    const uint32_t status = manager.link.engineStatus;
    ui.boxes.clear();
    ui.dialogs.clear();
    c.prepare();
    list.Command(c.command, c.item);
    ASSERT_EQ(ui.boxes.size(), 1u);
    EXPECT_EQ(ui.boxes[0].text.substr(0, 10),
              std::u16string(ResStringText(c.message)).substr(0, 10));
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_TRUE(Requests().empty());
    manager.record = record;
    manager.tables.switches = table;
    manager.link.engineStatus = status;
  }
}

TEST_F(PaneCoreTest, ContextMenuCommandsThatNeedTheEngineAreRefusedWithoutIt) {
  list.Refresh(kListRefreshView, 0);
  manager.link.engineStatus = 0;
  lists.menuAnswer = kCmdSwitchDelete;
  list.RowRightClicked(kListTabSwitches, 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].text, ResStringText(kMsgEngineNotStarted));
  EXPECT_EQ(FileWritten(), false);
  // The menu was made for the clicked hub, with its items greyed by what the manager knows.
  ASSERT_EQ(lists.menus.size(), 1u);
  EXPECT_EQ(lists.menus[0].size(), 10u);
  EXPECT_EQ(manager.view.selectedSwitchId, hubB);
}

// An alert list of three devices, each in the device list too.
class AlertPaneTest : public PaneCoreTest {
 protected:
  static std::string Device(uint32_t key) {
    DeviceFields device;
    device.key = key;
    return DeviceFieldsRecord(device);
  }
  void SetUp() override {
    PaneCoreTest::SetUp();
    std::string alerts;
    for (uint32_t key : {11u, 12u, 13u}) {
      AlertFields a;
      a.key = key;
      a.address = "198.18.0." + std::to_string(key);
      alerts += AlertFieldsRecord(a);
    }
    testing::WriteWholeFile(dir.File("Project/alert_dev.List"), alerts);
    testing::WriteWholeFile(dir.File("Install/device_list.all"),
                            Device(11) + Device(12) + Device(13));
    LoadAlertTable(manager);
    list.Create();
  }
  std::vector<uint32_t> ListedAlerts() const {
    std::vector<uint32_t> keys;
    for (const AlertListRow& row : list.Alerts()) keys.push_back(row.deviceKey);
    return keys;
  }
};

TEST_F(AlertPaneTest, MakingTwoSelectedDevicesRegular) {
  ASSERT_EQ(ListedAlerts(), (std::vector<uint32_t>{11, 12, 13}));
  lists.ListSelect(kListTabAlerts, 0);
  list.RowChosen(kListTabAlerts, 0);
  EXPECT_EQ(manager.view.selectedAlertKey, 11);
  EXPECT_EQ(info.AlertDetail().size(), 16u);
  // A right-click adds its row to the rows already selected.
  lists.menuAnswer = kCmdMakeRegular;
  ui.answers = {kAnswerYes};
  list.RowRightClicked(kListTabAlerts, 2);
  EXPECT_EQ(ui.boxes.back().text, ResStringText(kMsgConfirmMakeRegular));

  EXPECT_EQ(ListedAlerts(), std::vector<uint32_t>{12});
  EXPECT_EQ(manager.view.selectedAlertKey, -1);
  EXPECT_TRUE(info.AlertDetail().empty());
  const std::string devices = testing::ReadWholeFile(dir.File("Install/device_list.all"));
  EXPECT_EQ(devices[10], 2);
  EXPECT_EQ(devices[340 + 10], 0);
  EXPECT_EQ(devices[680 + 10], 2);
}

// Lists written before new ids were checked against the stored devices may give one id to two
// alert devices. The row the user chose is the device whose details show, that a refill selects
// again and that a keyboard move away from it leaves, by its id and MAC. An id alone, as the view
// file keeps it, stands for the first row of the id.
TEST_F(AlertPaneTest, AlertDevicesOfOneIdAreToldApartByTheirMac) {
  std::string alerts;
  for (const uint8_t last : {0x0A, 0x0B}) {
    AlertFields a;
    a.key = 11;
    a.mac[5] = last;
    a.address = "198.18.0." + std::to_string(last);
    alerts += AlertFieldsRecord(a);
  }
  testing::WriteWholeFile(dir.File("Project/alert_dev.List"), alerts);
  LoadAlertTable(manager);
  list.Create();
  ASSERT_EQ(ListedAlerts(), (std::vector<uint32_t>{11, 11}));
  // The detail's address line ends in the device's address.
  const auto shown = [this] {
    for (const AlertDetailRow& row : info.AlertDetail()) {
      const size_t at = row.detail.find(u"198.18.0.");
      if (row.detail.starts_with(u"IP") && at != std::u16string::npos) return row.detail.substr(at);
    }
    return std::u16string();
  };

  lists.ListSelect(kListTabAlerts, 1);
  list.RowChosen(kListTabAlerts, 1);
  EXPECT_EQ(manager.view.selectedAlertKey, 11);
  EXPECT_EQ(shown(), u"198.18.0.11");
  list.Refresh(kListRefreshAlerts, kFillKeep);
  EXPECT_EQ(lists.ListSelectedRows(kListTabAlerts), std::vector<int>{1});
  info.FillAlertDetail();
  EXPECT_EQ(shown(), u"198.18.0.11");

  // The keyboard moved to the other device of the id: the pane handles it when it gets the focus.
  lists.ListSelect(kListTabAlerts, 0);
  list.FocusReceived(kListTabAlerts);
  EXPECT_EQ(shown(), u"198.18.0.10");

  // A new run: only the id is known.
  manager.chosen = DeviceChoices{};
  lists.ListSelect(kListTabAlerts, -1);
  list.Refresh(kListRefreshAlerts, kFillKeep);
  EXPECT_EQ(lists.ListSelectedRows(kListTabAlerts), std::vector<int>{0});
  info.FillAlertDetail();
  EXPECT_EQ(shown(), u"198.18.0.10");
}

TEST_F(AlertPaneTest, NoAnswerChangesNothing) {
  lists.ListSelect(kListTabAlerts, 1);
  ui.answers = {kAnswerNo};
  list.Command(kCmdMakeRegular, 0);
  EXPECT_EQ(ListedAlerts(), (std::vector<uint32_t>{11, 12, 13}));
  EXPECT_EQ(testing::ReadWholeFile(dir.File("Install/device_list.all"))[340 + 10], 0);
}

// A search whose end notice says that the engine left the alert list alone (it cannot read it
// whole) and found the device list at its bound: both are said over the alert list, beside the
// devices that may be old, until a search ends with both lists stored well.
TEST_F(AlertPaneTest, ListsLeftAloneOrFullAreSaidOverTheAlertList) {
  EXPECT_EQ(lists.alertNotice, u"");
  MailslotMessage end{};
  MailslotCodeSet(end, "S5T0", "60");
  end.body.searchEnd.listStates = kListAlertRefused | kListDeviceFull;
  NoticeEffectsApply(manager, EngineNoticeHandler(end, manager.link, u"2026/12/18 03:00:00"));
  list.Refresh(kListRefreshAlerts, kFillKeep);
  EXPECT_EQ(lists.alertNotice,
            u"警告デバイス一覧のファイル alert_dev.List は全体を読めないため、検索エンジンはそのま"
            u"まにしています。表示している警告デバイスは前のもので、その後の警告デバイスは保存され"
            u"ていません（理由は検索エンジンのログにあります）。\r\n"
            u"検知デバイス一覧は上限に達しています。応答した新しいデバイスは、一度だけ検知されてそ"
            u"の後応答のない最も古いデバイスに代わって保存されます。");
  EXPECT_EQ(ListedAlerts(), (std::vector<uint32_t>{11, 12, 13}));

  end.body.searchEnd.listStates = 0;
  NoticeEffectsApply(manager, EngineNoticeHandler(end, manager.link, u"2026/12/18 04:00:00"));
  list.Refresh(kListRefreshAlerts, kFillKeep);
  EXPECT_EQ(lists.alertNotice, u"");
}

TEST_F(PaneCoreTest, TheHubHistoryOfAHubNoLongerRegisteredIsEmpty) {
  // A report with a search of hub B in December 2026.
  ::mkdir(dir.File("Log").c_str(), 0700);
  manager.folders.settings.applicationLog = platform::Utf8ToUtf16(dir.File("Log"));
  manager.dateFilter = testing::Day(2026, 12, 31);
  testing::ReportHub hub;
  hub.switchNumber = hubB;
  testing::WriteWholeFile(
      dir.File("Log/Scan212.report"),
      testing::ReportRecord({testing::Seconds("20261210080000"), 1, false, true, 0, {hub}}));
  list.Refresh(kListRefreshView, 0);
  ChooseSwitch(hubB);
  EXPECT_EQ(info.HubHistory().size(), 1u);

  // The hub leaves the settings record; its row stays selected until the list is refilled.
  SwitchSlotRemove(manager.record, hubB);
  BuildSwitchStatusTable(manager);
  info.FillSwitchHistory();
  EXPECT_TRUE(info.HubHistory().empty());
}

// A right-click on a search without new devices selects its row and ends there: no menu, and
// the scan detail is not filled for it. One on a search with new devices fills it and offers the
// menu.
TEST_F(PaneCoreTest, ARightClickOnASearchWithoutNewDevicesEndsBeforeTheScanDetail) {
  ::mkdir(dir.File("Log").c_str(), 0700);
  manager.folders.settings.applicationLog = platform::Utf8ToUtf16(dir.File("Log"));
  manager.dateFilter = testing::Day(2026, 12, 31);
  testing::ReportHub hub;
  hub.switchNumber = hubA;
  hub.newDevices = 1;
  const uint32_t quiet = testing::Seconds("20261210080000");
  const uint32_t found = testing::Seconds("20261211080000");
  testing::WriteWholeFile(
      dir.File("Log/Scan212.log"),
      testing::LogRecord({quiet, 1000, "20261210080000", "20261210080001", 'M', 'N', '0'}) +
          testing::LogRecord({found, 1000, "20261211080000", "20261211080001", 'M', 'N', '1'}));
  testing::WriteWholeFile(dir.File("Log/Scan212.report"),
                          testing::ReportRecord({quiet, quiet + 1, false, true, 0, {hub}}) +
                              testing::ReportRecord({found, found + 1, false, true, 0, {hub}}));
  list.Create();
  ASSERT_EQ(list.History().size(), 2u);
  ASSERT_EQ(list.History()[1].scanId, quiet);  // newest first

  list.RowRightClicked(kListTabHistory, 1);
  EXPECT_EQ(lists.ListSelectedRows(kListTabHistory), std::vector<int>{1});
  EXPECT_TRUE(lists.menus.empty());
  EXPECT_TRUE(info.ScanDetail().empty());
  EXPECT_NE(manager.view.selectedScanId, static_cast<int32_t>(quiet));

  list.RowRightClicked(kListTabHistory, 0);
  EXPECT_EQ(manager.view.selectedScanId, static_cast<int32_t>(found));
  EXPECT_EQ(info.ScanDetail().size(), 1u);
  ASSERT_EQ(lists.menus.size(), 1u);
  EXPECT_EQ(lists.menus[0][0].command, kCmdScanNewDevices);
}

TEST_F(PaneCoreTest, DeviceCommandsOpenTheirDialogsForDevicesOfTheView) {
  LinkedDeviceRow printer;
  printer.deviceKey = 501;
  printer.osType = 14;
  LinkedDeviceRow host;
  host.deviceKey = 502;
  host.osType = 10;
  manager.tables.linked.rows = {printer, host};
  manager.view.selectedSwitchId = hubA;
  info.FillLinkedDeviceList();
  ASSERT_EQ(info.Linked().size(), 2u);
  for (int row = 0; row < 2; ++row) info.LinkedOpened(row);
  info.Command(kCmdDeviceDetails, 999);  // no longer in the view: nothing opens
  ASSERT_EQ(ui.dialogs.size(), 2u);
  EXPECT_EQ(ui.dialogs[0].dialog, DialogId::kPrinterDetails);
  EXPECT_EQ(ui.dialogs[0].params.first, 501);
  EXPECT_EQ(ui.dialogs[1].dialog, DialogId::kDeviceDetails);
  EXPECT_EQ(ui.dialogs[1].params.first, 502);

  // The menu of a device with host resources off greys their item; the connections always.
  lists.menuAnswer = kCmdDeviceSettings;
  ui.dialogAnswer = [](Manager&, DialogId, DialogParams&) { return kDialogOk; };
  info.LinkedContextMenu(1);
  ASSERT_EQ(lists.menus.size(), 1u);
  EXPECT_TRUE(lists.menus[0][1].greyed);
  EXPECT_TRUE(lists.menus[0][7].greyed);
  EXPECT_EQ(manager.view.selectedLinkedKey, 502);
  EXPECT_EQ(ui.dialogs.back().dialog, DialogId::kDeviceSettings);
  EXPECT_EQ(ui.refreshes.back(), (testing::FakeManagerUi::Refresh{
                                     Pane::kInfo, kInfoRefreshLinkedDevices, kInfoRebuild}));
}

// Two devices of one hub that a list written before new ids were checked gives one id: the device
// the user chose is the one its dialogs and commands act on, told apart by its MAC; an id alone,
// as the view file keeps it, stands for the first row of the id.
TEST_F(PaneCoreTest, DevicesOfOneIdOpenTheirOwnDialogs) {
  LinkedDeviceRow printer;
  printer.deviceKey = 501;
  printer.osType = 14;
  printer.mac[5] = 0x0A;
  LinkedDeviceRow host = printer;
  host.osType = 10;
  host.mac[5] = 0x0B;
  manager.tables.linked.rows = {printer, host};
  manager.view.selectedSwitchId = hubA;
  info.FillLinkedDeviceList();
  ASSERT_EQ(info.Linked().size(), 2u);
  ASSERT_EQ(info.Linked()[1].storedKey.mac[5], 0x0B);
  const auto chosenMac = [this] {
    const LinkedDeviceRow* row = LinkedDeviceChosen(manager, 501);
    return row == nullptr ? -1 : row->mac[5];
  };

  info.LinkedOpened(1);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].dialog, DialogId::kDeviceDetails);
  EXPECT_EQ(ui.dialogs[0].params.first, 501);
  EXPECT_EQ(chosenMac(), 0x0B);
  // Details from the main menu, with the linked-device list focused: the host's dialog.
  ListFocusSet(manager.view, kFocusLinkedDevices);
  MainCommandHandler(manager, IDM_ITEM_DETAILS, 0);
  ASSERT_FALSE(ui.paneCommands.empty());
  EXPECT_EQ(ui.paneCommands.back(),
            (testing::FakeManagerUi::PaneCommandCall{Pane::kInfo, kCmdDeviceDetails, 501}));
  info.FillLinkedDeviceList();  // a refill selects the host again
  EXPECT_EQ(lists.ListSelectedRows(RecordingLists::kInfo + kInfoLinkedDevices),
            std::vector<int>{1});

  info.LinkedSelected(0);
  EXPECT_EQ(chosenMac(), 0x0A);
  lists.menuAnswer = 0;
  info.LinkedContextMenu(1);  // a menu dismissed: the printer stays chosen
  EXPECT_EQ(chosenMac(), 0x0A);

  manager.chosen = DeviceChoices{};
  EXPECT_EQ(chosenMac(), 0x0A);
}

TEST(InfoStripTest, EachTabShowsItsWindow) {
  const struct {
    int listTab, tab, window;
  } cases[] = {
      {kListTabSwitches, 0, kInfoLinkedDevices},
      {kListTabSwitches, 1, kInfoSwitchHistory},
      {kListTabSwitches, 2, kInfoMessageLog},
      {kListTabSwitches, 3, -1},
      {kListTabSwitches, -1, -1},
      {kListTabHistory, 0, kInfoScanDetail},
      {kListTabHistory, 1, -1},
      {kListTabAlerts, 0, kInfoAlertDetail},
      {kListTabAlerts, 1, -1},
      {kListTabCount, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.listTab << "/" << c.tab);
    EXPECT_EQ(InfoWindowOfTab(c.listTab, c.tab), c.window);
  }
}

TEST_F(PaneCoreTest, ATabChosenIsKeptAndItsWindowShownAndActivated) {
  ASSERT_TRUE(info.StripTabChanged(kListTabSwitches, 1));
  EXPECT_EQ(manager.view.infoTabs[kListTabSwitches], 1u);
  EXPECT_EQ(infoLists.windows, std::vector<int>{kInfoSwitchHistory});
  // Activated with the focus flags and menus following the window now shown.
  ASSERT_EQ(ui.activatedPanes.size(), 1u);
  EXPECT_EQ(ui.activatedPanes[0], std::make_pair(Pane::kInfo, true));

  manager.view.infoTabs[kListTabHistory] = 5;  // a view file's tab the strip does not have
  ASSERT_TRUE(info.StripTabChanged(kListTabHistory, 0));
  EXPECT_EQ(manager.view.infoTabs[kListTabHistory], 0u);
  EXPECT_EQ(infoLists.windows.back(), kInfoScanDetail);

  // A tab the strip does not have is refused and changes nothing.
  EXPECT_FALSE(info.StripTabChanged(kListTabSwitches, 3));
  EXPECT_FALSE(info.StripTabChanged(kListTabAlerts, 1));
  EXPECT_EQ(manager.view.infoTabs[kListTabSwitches], 1u);
  EXPECT_EQ(manager.view.infoTabs[kListTabAlerts], 0u);
  EXPECT_EQ(infoLists.windows.size(), 2u);
  EXPECT_EQ(ui.activatedPanes.size(), 2u);

  // A click on a tab activates the window shown.
  info.StripClicked();
  ASSERT_EQ(ui.activatedPanes.size(), 3u);
  EXPECT_EQ(ui.activatedPanes.back(), std::make_pair(Pane::kInfo, true));
  EXPECT_EQ(infoLists.windows.size(), 2u);
}

TEST(MessageLogTitle, BlankTitleBlankAndTheStandbyLineWhenReady) {
  const auto idle = MessageLogTitleBlock(0);
  ASSERT_EQ(idle.size(), 3u);
  EXPECT_EQ(idle[0], u" ");
  EXPECT_EQ(idle[1].substr(0, 9), u"quenlo - ");
  EXPECT_EQ(idle[2], u" ");
  const auto ready = MessageLogTitleBlock(kEnginePresent | kEngineReady);
  ASSERT_EQ(ready.size(), 4u);
  EXPECT_EQ(ready[3], u"検索エンジンはスタンバイ状態です。");
}

}  // namespace
}  // namespace kestrin
