// The tree pane's core: the nodes of the groups and segments, what choosing a node does to the
// view, the group menu's commands with their requests, and the in-place rename's rules.

#include "manager/panes/tree_pane.h"

#include <gtest/gtest.h>

#include "manager/command_ids.h"
#include "manager/pane_refresh.h"
#include "manager/tables/view_tables.h"
#include "tests/manager/command_fixture.h"

namespace kestrin {
namespace {

using testing::CommandTest;
using Refresh = testing::FakeManagerUi::Refresh;

class TreePaneTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Group1 (id 1): a class C and a class B hub; Group2 (id 2): one more class C hub.
    c1 = AddSwitch(manager.record, 0, {192, 168, 1, 10});
    b1 = AddSwitch(manager.record, 0, {172, 16, 5, 1});
    c2 = AddSwitch(manager.record, 1, {192, 168, 1, 20});
    BuildSwitchStatusTable(manager);
  }

  uint16_t c1 = 0, b1 = 0, c2 = 0;
};

TEST_F(TreePaneTest, CreationBuildsTheGroupsAndChoosesTheSavedViewAgain) {
  manager.view.treeViewMode = kViewGroup;
  manager.view.shownGroupId = 2;
  manager.view.selectedSwitchId = 5;
  TreePaneCreate(manager);
  EXPECT_EQ(manager.view.selectedSwitchId, -1);
  EXPECT_EQ(manager.tree.rootText, u"Local Kestrin");
  ASSERT_EQ(manager.tree.groups.size(), 2u);
  EXPECT_EQ(manager.tree.groups[0].text, u"Name [Group1]");
  EXPECT_EQ(manager.tree.groups[1].groupId, 2);
  EXPECT_FALSE(manager.tree.segmentsShown);
  EXPECT_EQ(ui.treeRebuilds, (std::vector<std::pair<bool, bool>>{{true, false}}));

  ui.RunPosted(true);
  EXPECT_EQ(ui.treeSelections, std::vector<uint32_t>{kTreeGroupsData + 2});
  EXPECT_EQ(manager.tree.currentItemData, kTreeGroupsData + 2);
  EXPECT_EQ(ui.refreshes, (std::vector<Refresh>{{Pane::kList, kListRefreshView, 0}}));
  EXPECT_EQ(ui.menuUpdates, std::vector<int>{kMenuUpdateDelayed});
  ASSERT_EQ(ui.activatedPanes.size(), 1u);
  EXPECT_EQ(ui.activatedPanes[0].first, Pane::kTree);
}

TEST_F(TreePaneTest, ChoosingANodeSetsTheView) {
  manager.view.segmentView = 1;
  TreePaneCreate(manager);
  ui.RunPosted(true);
  ASSERT_EQ(manager.tree.segments.size(), 2u);  // 172.16 (class B), then 192.168.1
  struct Case {
    uint32_t itemData;
    uint16_t mode;
    uint16_t id;
    int refresh;
  };
  const Case cases[] = {
      {kTreeGroupsData + 2, kViewGroup, 2, kListRefreshView},
      {kTreeRootData, kViewRoot, 0, kListRefreshEmpty},
      {kTreeGroupsData, kViewGroup, 0, kListRefreshEmpty},
      {kTreeSegmentsData, kViewSegment, 0, kListRefreshEmpty},
      {kTreeSegmentsData + 1, kViewSegment, 1, kListRefreshView},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.itemData);
    ui.refreshes.clear();
    manager.view.selectedSwitchId = 9;
    ui.enabled[IDM_DEVICE_ADMINS] = true;
    TreeSelectionChanged(manager, c.itemData);
    EXPECT_EQ(manager.view.treeViewMode, c.mode);
    EXPECT_EQ(manager.view.shownGroupId, c.id);
    EXPECT_EQ(manager.view.selectedSwitchId, -1);
    EXPECT_FALSE(ui.enabled[IDM_DEVICE_ADMINS]);
    EXPECT_EQ(ui.refreshes, (std::vector<Refresh>{{Pane::kList, c.refresh, 0}}));
  }
  // The node that is already the view changes nothing.
  ui.refreshes.clear();
  TreeSelectionChanged(manager, kTreeSegmentsData + 1);
  EXPECT_TRUE(ui.refreshes.empty());

  // The class B segment shows its own hub; the group view its group's.
  EXPECT_TRUE(SwitchInView(manager, 1, b1));
  EXPECT_FALSE(SwitchInView(manager, 1, c1));
  TreeSelectionChanged(manager, kTreeSegmentsData + 2);
  EXPECT_TRUE(SwitchInView(manager, 1, c1));
  EXPECT_TRUE(SwitchInView(manager, 2, c2));
  TreeSelectionChanged(manager, kTreeGroupsData + 2);
  EXPECT_TRUE(SwitchInView(manager, 2, c2));
  EXPECT_FALSE(SwitchInView(manager, 1, c1));
  TreeSelectionChanged(manager, kTreeGroupsData);
  EXPECT_FALSE(SwitchInView(manager, 2, c2));
}

TEST_F(TreePaneTest, TurningTheSegmentViewOffWhileASegmentIsShownEmptiesTheList) {
  manager.view.segmentView = 1;
  TreePaneCreate(manager);
  TreeSelectionChanged(manager, kTreeSegmentsData + 2);
  ASSERT_EQ(manager.view.treeViewMode, kViewSegment);
  ui.refreshes.clear();
  ui.treeSelections.clear();
  manager.view.segmentView = 0;
  TreeSegmentView(manager, false);
  EXPECT_FALSE(manager.tree.segmentsShown);
  EXPECT_TRUE(manager.tree.segments.empty());
  EXPECT_EQ(manager.view.treeViewMode, kViewRoot);
  EXPECT_EQ(manager.view.shownGroupId, 0);
  EXPECT_EQ(ui.refreshes, (std::vector<Refresh>{{Pane::kList, kListRefreshEmpty, 0}}));
  EXPECT_EQ(ui.treeSelections, std::vector<uint32_t>{kTreeRootData});
  // Choosing the segment again once the view is back is a change.
  manager.view.segmentView = 1;
  TreeSegmentView(manager, true);
  EXPECT_EQ(ui.treeRebuilds.back(), std::make_pair(false, true));
  ui.refreshes.clear();
  TreeSelectionChanged(manager, kTreeSegmentsData + 2);
  EXPECT_EQ(ui.refreshes.size(), 1u);
}

TEST_F(TreePaneTest, TheGroupMenuNeedsTheEngineAndGreysWhatCannotBeDone) {
  manager.link.engineStatus = 0;
  EXPECT_FALSE(GroupMenuOffered(manager));
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
  manager.link.engineStatus = kEnginePresent;
  EXPECT_TRUE(GroupMenuOffered(manager));

  GroupMenuState state = GroupMenuStateOf(manager, 1);
  EXPECT_TRUE(state.newSwitch);
  EXPECT_TRUE(state.deleteGroup);
  manager.link.engineStatus |= kEngineManualSearch;
  EXPECT_FALSE(GroupMenuStateOf(manager, 1).deleteGroup);
  manager.tables.switches.rows.resize(kMaxSwitches);
  EXPECT_FALSE(GroupMenuStateOf(manager, 1).newSwitch);
  manager.tables.switches.rows.resize(3);
  manager.record.groups[1].switchCount = kMaxSwitchesPerGroup;
  EXPECT_FALSE(GroupMenuStateOf(manager, 2).newSwitch);
  EXPECT_TRUE(GroupMenuStateOf(manager, 1).newSwitch);
}

TEST_F(TreePaneTest, RenamingAGroupSendsS4CWithItsId) {
  TreePaneCreate(manager);
  ui.dialogAnswer = [](Manager& m, DialogId, DialogParams& params) {
    EXPECT_EQ(params.first, 2);
    std::strcpy(m.record.groups[1].name, "Sales");
    return kDialogOk;
  };
  GroupMenuCommand(manager, kCmdGroupRename, 2);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].dialog, DialogId::kRenameGroup);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4C");
  EXPECT_EQ(Word(requests[0], 48), 2);
  EXPECT_EQ(Word(requests[0], 52), 2);
  EXPECT_EQ(reinterpret_cast<const char*>(&requests[0])[280], '\0');
  EXPECT_EQ(ui.treeTexts.back(),
            std::make_pair(kTreeGroupsData + 2, std::u16string(u"Name [Sales]")));
  EXPECT_STREQ(FileRecord().groups[1].name, "Sales");
  // The switch status table carries the new group name.
  EXPECT_EQ(manager.tables.switches.Find(c2)->groupName, "Sales");
}

TEST_F(TreePaneTest, RegisteringAHubFromTheGroupMenuShowsThatGroup) {
  TreePaneCreate(manager);
  ui.RunPosted(true);
  ui.dialogAnswer = [](Manager& m, DialogId, DialogParams& params) {
    EXPECT_EQ(params.first, -1);  // the group is locked
    params.first = params.second;
    params.second = AddSwitch(m.record, 1, {198, 18, 7, 1});
    return kDialogOk;
  };
  const uint16_t newId = manager.record.nextSwitchId;
  GroupMenuCommand(manager, kCmdGroupNewSwitch, 2);
  ASSERT_EQ(ui.dialogs.size(), 1u);
  EXPECT_EQ(ui.dialogs[0].params.second, 2);
  EXPECT_EQ(manager.view.treeViewMode, kViewGroup);
  EXPECT_EQ(manager.view.shownGroupId, 2);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4E");
  EXPECT_EQ(Word(requests[0], 48), 2);
  EXPECT_EQ(Word(requests[0], 50), newId);
  EXPECT_EQ(manager.tables.switches.rows.size(), 4u);
  // The tree is rebuilt and the group chosen again, without taking the focus.
  ui.treeSelections.clear();
  ui.activatedPanes.clear();
  ui.RunPosted(true);
  EXPECT_EQ(ui.treeRebuilds.back(), std::make_pair(false, false));
  EXPECT_EQ(ui.treeSelections, std::vector<uint32_t>{kTreeGroupsData + 2});
  EXPECT_TRUE(ui.activatedPanes.empty());
  EXPECT_EQ(manager.tree.currentItemData, kTreeGroupsData + 2);
}

TEST_F(TreePaneTest, DeletingTheShownGroupEmptiesTheSwitchList) {
  TreePaneCreate(manager);
  TreeSelectionChanged(manager, kTreeGroupsData + 1);
  AddGroup(manager.record, "Third");
  ui.refreshes.clear();

  // "No" deletes and sends nothing.
  ui.answers = {kAnswerNo};
  GroupMenuCommand(manager, kCmdGroupDelete, 1);
  ASSERT_EQ(ui.boxes.size(), 1u);
  EXPECT_EQ(ui.boxes[0].kind, MessageKind::kConfirm);
  EXPECT_EQ(manager.record.groupCount, 3);
  EXPECT_TRUE(Requests().empty());
  EXPECT_FALSE(FileWritten());

  GroupMenuCommand(manager, kCmdGroupDelete, 1);
  // The following groups moved down, the last slot is zeroed.
  EXPECT_EQ(manager.record.groupCount, 2);
  EXPECT_EQ(manager.record.groups[0].groupId, 2);
  EXPECT_STREQ(manager.record.groups[1].name, "Third");
  EXPECT_EQ(manager.record.groups[2].groupId, 0);
  EXPECT_EQ(manager.record.groups[2].switchCount, 0);
  EXPECT_EQ(FileRecord().groupCount, 2);
  const auto requests = Requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(Code(requests[0]), "S4B");
  EXPECT_EQ(Word(requests[0], 48), 1);
  // It was the view: the group tree is, and the switch list is emptied.
  EXPECT_EQ(manager.view.treeViewMode, kViewGroup);
  EXPECT_EQ(manager.view.shownGroupId, 0);
  EXPECT_EQ(manager.view.selectedSwitchId, -1);
  EXPECT_EQ(ui.refreshes, (std::vector<Refresh>{{Pane::kList, kListRefreshEmpty, 0}}));
  EXPECT_EQ(manager.tree.groups.size(), 2u);
  EXPECT_EQ(manager.tables.switches.rows.size(), 1u);

  // Another group than the shown one leaves the view.
  TreeSelectionChanged(manager, kTreeGroupsData + 2);
  ui.refreshes.clear();
  GroupMenuCommand(manager, kCmdGroupDelete, manager.record.groups[1].groupId);
  EXPECT_EQ(manager.view.shownGroupId, 2);
  EXPECT_TRUE(ui.refreshes.empty());

  // While a search runs the group cannot be deleted.
  manager.link.engineStatus |= kEngineTimerSearch;
  GroupMenuCommand(manager, kCmdGroupDelete, 2);
  EXPECT_EQ(manager.record.groupCount, 1);
}

// The in-place rename takes a group's name by the rename dialog's rule, and a name the rule
// refuses is told with the dialog's message while the node keeps its old text.
TEST_F(TreePaneTest, InPlaceRenameFollowsTheDialogsRuleAndSaysWhatItRefuses) {
  TreePaneCreate(manager);
  constexpr char16_t kEmpty[] = u"分類グループ名の入力を行って下さい。";
  constexpr char16_t kTooLong[] = u"分類グループ名は、38 文字数（半角文字数）以内に収めて下さい。";
  constexpr char16_t kTaken[] = u"入力されたグループ名は登録済みです。";
  struct Case {
    const char* name;
    std::u16string text;
    const char16_t* message;  // nullptr: none
    std::string stored;       // code page 932
  };
  const Case cases[] = {
      {"the old name", u"Group1", nullptr, "Group1"},
      {"the old name with blanks", u"  Group1 ", nullptr, "Group1"},
      {"blanks only", u"   ", kEmpty, "Group1"},
      {"39 letters", std::u16string(39, u'x'), kTooLong, "Group1"},
      {"20 double-byte letters, 40 bytes", std::u16string(20, u'営'), kTooLong, "Group1"},
      {"another group's name in other case", u"GROUP2", kTaken, "Group1"},
      {"two letters", u"ab", nullptr, "ab"},
      {"a new name, trimmed", u"\tSales  ", nullptr, "Sales"},
      {"38 letters", std::u16string(38, u'y'), nullptr, std::string(38, 'y')},
      {"a Japanese name", u"営業部", nullptr, "\x89\x63\x8B\xC6\x95\x94"},
  };
  std::string before = "Group1";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui.treeTexts.clear();
    ui.boxes.clear();
    const bool applied = c.stored != before;
    EXPECT_EQ(GroupNameEditEnd(manager, 1, c.text), applied);
    EXPECT_EQ(std::string(manager.record.groups[0].name), c.stored);
    if (c.message == nullptr) {
      EXPECT_TRUE(ui.boxes.empty());
    } else {
      ASSERT_EQ(ui.boxes.size(), 1u);
      EXPECT_EQ(ui.boxes[0].kind, MessageKind::kWarning);
      EXPECT_EQ(ui.boxes[0].text, c.message);
    }
    const auto requests = Requests();
    before = c.stored;
    if (!applied) {
      EXPECT_TRUE(requests.empty());
      EXPECT_TRUE(ui.treeTexts.empty());
      continue;
    }
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Code(requests[0]), "S4C");
    EXPECT_EQ(Word(requests[0], 48), 1);
    EXPECT_EQ(Word(requests[0], 52), 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&requests[0]) + 280), c.stored);
    EXPECT_EQ(std::string(FileRecord().groups[0].name), c.stored);
    ASSERT_EQ(ui.treeTexts.size(), 1u);
    EXPECT_EQ(ui.treeTexts[0].second, u"Name [" + platform::Cp932ToUtf16(c.stored) + u"]");
  }
  // Only group nodes can be edited.
  EXPECT_TRUE(GroupNameEditAllowed(kTreeGroupsData + 1));
  for (const uint32_t itemData :
       {kTreeRootData, kTreeGroupsData, kTreeSegmentsData, kTreeSegmentsData + 1}) {
    EXPECT_FALSE(GroupNameEditAllowed(itemData));
  }
  // A rename that cannot be written is told and changes nothing.
  SettingsFileUnwritable();
  ui.boxes.clear();
  EXPECT_FALSE(GroupNameEditEnd(manager, 1, u"Other"));
  EXPECT_EQ(ui.boxes.size(), 1u);
  EXPECT_TRUE(Requests().empty());
  EXPECT_EQ(manager.tree.groups[0].text, u"Name [営業部]");
}

}  // namespace
}  // namespace kestrin
