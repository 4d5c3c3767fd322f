#include "manager/panes/tree_pane.h"

#include <algorithm>
#include <cstring>

#include "common/res_string.h"
#include "common/text_field.h"
#include "manager/command_ids.h"
#include "manager/link/registration_save.h"
#include "manager/manager.h"
#include "manager/manager_texts.h"
#include "manager/pane_refresh.h"
#include "manager/registration_names.h"
#include "manager/tables/view_tables.h"
#include "manager/window/main_menu.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// The root shows a new site name after this delay.
constexpr int kSiteNameDelayMs = 100;

int GroupIndex(const ControlRecord& record, uint16_t groupId) {
  for (int g = 0; g < GroupsInUse(record); ++g) {
    if (record.groups[g].groupId == groupId) return g;
  }
  return -1;
}

TreeGroupNode* GroupNode(TreeNodes& tree, uint16_t groupId) {
  for (TreeGroupNode& node : tree.groups) {
    if (node.groupId == groupId) return &node;
  }
  return nullptr;
}

void SegmentsBuild(Manager& manager) {
  TreeNodes& tree = manager.tree;
  tree.segmentsShown = manager.view.segmentView != 0;
  tree.segments.clear();
  if (tree.segmentsShown && GroupsInUse(manager.record) > 0) {
    tree.segments = SegmentTableBuild(manager.record);
  }
}

// No hub of the switch list is chosen any more; the command that needs one is greyed.
void SwitchSelectionClear(Manager& manager) {
  manager.view.selectedSwitchId = -1;
  manager.ui.SetCommandEnabled(IDM_DEVICE_ADMINS, false);
}

void ViewSet(Manager& manager, uint16_t mode, uint16_t id) {
  manager.view.treeViewMode = mode;
  manager.view.shownGroupId = id;
}

}  // namespace

std::u16string GroupNodeText(std::string_view name) {
  return u"Name [" + platform::Cp932ToUtf16(name) + u"]";
}

void BuildGroupTree(Manager& manager, TreeBuild mode, bool collapseRoot) {
  TreeNodes& tree = manager.tree;
  const ControlRecord& record = manager.record;
  if (mode == TreeBuild::kFull) {
    tree.rootText = platform::Cp932ToUtf16(FieldText(record.siteName));
    tree.groups.clear();
    for (int g = 0; g < GroupsInUse(record); ++g) {
      tree.groups.push_back(
          {record.groups[g].groupId, GroupNodeText(FieldText(record.groups[g].name))});
    }
  }
  SegmentsBuild(manager);
  manager.ui.TreeRebuild(mode == TreeBuild::kFull && collapseRoot,
                         mode == TreeBuild::kSegments && tree.segmentsShown);
}

void TreePaneCreate(Manager& manager) {
  manager.tree = TreeNodes{};
  manager.view.selectedSwitchId = -1;
  manager.view.selectedScanId = -1;
  manager.view.selectedAlertKey = -1;
  BuildGroupTree(manager, TreeBuild::kFull, true);
  // The saved view is chosen again once the pane is up.
  manager.ui.Post([&manager] { TreePaneRefresh(manager, kTreeRefreshReselect, 0); });
}

uint32_t TreeViewItemData(const Manager& manager) {
  const TreeNodes& tree = manager.tree;
  const uint16_t id = manager.view.shownGroupId;
  switch (manager.view.treeViewMode) {
    case kViewGroup:
      if (id == 0) return kTreeGroupsData;
      return std::any_of(tree.groups.begin(), tree.groups.end(),
                         [id](const TreeGroupNode& node) { return node.groupId == id; })
                 ? kTreeGroupsData + id
                 : 0;
    case kViewSegment:
      if (!tree.segmentsShown) return 0;
      if (id == 0) return kTreeSegmentsData;
      return SegmentFind(tree.segments, id) != nullptr ? kTreeSegmentsData + id : 0;
    default:
      return 0;
  }
}

void TreePaneRefresh(Manager& manager, int what, int64_t param) {
  ManagerUi& ui = manager.ui;
  if (what == kTreeRefreshReselect) {
    const uint32_t itemData = TreeViewItemData(manager);
    ui.TreeSelect(itemData);
    // The node chosen by the program is the current one, so that choosing another one by hand
    // (the root, say) is never mistaken for no change.
    if (itemData != 0) manager.tree.currentItemData = itemData;
    if (manager.view.shownGroupId != 0) ui.RefreshPane(Pane::kList, kListRefreshView, 0);
    if (param != kRefreshQuiet) ui.ActivatePane(Pane::kTree, false);
    ui.UpdateMenus(kMenuUpdateDelayed);
  } else if (what == kTreeRefreshSegments) {
    BuildGroupTree(manager, TreeBuild::kSegments, false);
  }
}

bool SwitchInView(const Manager& manager, uint16_t groupId, uint16_t switchId) {
  const uint16_t id = manager.view.shownGroupId;
  if (id == 0) return false;
  switch (manager.view.treeViewMode) {
    case kViewGroup:
      return groupId == id;
    case kViewSegment:
      return SegmentHoldsSwitch(manager.tree.segments, id, switchId);
    default:
      return false;
  }
}

void TreeSelectionChanged(Manager& manager, uint32_t itemData) {
  TreeNodes& tree = manager.tree;
  if (itemData == tree.currentItemData) return;
  tree.currentItemData = itemData;
  SwitchSelectionClear(manager);
  int refresh = kListRefreshEmpty;
  if (itemData == kTreeRootData) {
    ViewSet(manager, kViewRoot, 0);
  } else if (itemData == kTreeGroupsData) {
    ViewSet(manager, kViewGroup, 0);
  } else if (itemData == kTreeSegmentsData) {
    ViewSet(manager, kViewSegment, 0);
  } else if (itemData > kTreeGroupsData && itemData < kTreeSegmentsData) {
    ViewSet(manager, kViewGroup, static_cast<uint16_t>(itemData - kTreeGroupsData));
    refresh = kListRefreshView;
  } else if (itemData > kTreeSegmentsData) {
    ViewSet(manager, kViewSegment, static_cast<uint16_t>(itemData - kTreeSegmentsData));
    refresh = kListRefreshView;
  }
  manager.ui.RefreshPane(Pane::kList, refresh, 0);
}

void TreeClicked(Manager& manager) {
  std::memset(manager.view.listFocus, 0, sizeof manager.view.listFocus);
  manager.ui.UpdateMenus(kMenuUpdateNow);
}

void TreeSegmentView(Manager& manager, bool on) {
  ManagerUi& ui = manager.ui;
  if (on) {
    BuildGroupTree(manager, TreeBuild::kSegments, false);
  } else {
    manager.tree.segmentsShown = false;
    manager.tree.segments.clear();
    ui.TreeRebuild(false, false);
    if (manager.view.treeViewMode == kViewSegment) {
      ViewSet(manager, kViewRoot, 0);
      manager.tree.currentItemData = kTreeRootData;
      ui.TreeSelect(kTreeRootData);
      SwitchSelectionClear(manager);
      ui.RefreshPane(Pane::kList, kListRefreshEmpty, 0);
    }
  }
  ui.SetCommandText(IDM_SEGMENT_VIEW, SegmentViewItemText(on));
}

void SegmentViewSwitch(Manager& manager, bool on) {
  manager.view.segmentView = on ? 1 : 0;
  manager.ui.Post([&manager, on] { TreeSegmentView(manager, on); });
}

void TreeChanged(Manager& manager) {
  // The tree keeps the nodes the user opened: a group or hub just registered shows where they
  // look, rather than behind a root closed again.
  BuildGroupTree(manager, TreeBuild::kFull, false);
  manager.ui.Post([&manager] { TreePaneRefresh(manager, kTreeRefreshReselect, kRefreshQuiet); });
}

void TreeSiteName(Manager& manager) {
  manager.ui.Post(
      [&manager] {
        manager.tree.rootText = platform::Cp932ToUtf16(FieldText(manager.record.siteName));
        manager.ui.TreeSetNodeText(kTreeRootData, manager.tree.rootText);
      },
      kSiteNameDelayMs);
}

bool GroupMenuOffered(Manager& manager) {
  if ((manager.link.engineStatus & kEnginePresent) != 0) return true;
  manager.ui.MessageBox(MessageKind::kWarning, ResStringText(kMsgEngineNotStarted));
  return false;
}

GroupMenuState GroupMenuStateOf(const Manager& manager, uint16_t groupId) {
  GroupMenuState state;
  const int index = GroupIndex(manager.record, groupId);
  state.newSwitch = index >= 0 &&
                    static_cast<int>(manager.tables.switches.rows.size()) < kMaxSwitches &&
                    SwitchesInUse(manager.record.groups[index]) < kMaxSwitchesPerGroup;
  state.deleteGroup = index >= 0 && (manager.link.engineStatus & kEngineSearching) == 0;
  return state;
}

namespace {

void GroupRename(Manager& manager, uint16_t groupId) {
  DialogParams params{groupId, 0};
  const ControlRecord before = manager.record;
  if (manager.ui.RunDialog(manager, DialogId::kRenameGroup, params) != kDialogOk) return;
  if (!RegistrationSave(manager, before)) return;
  const int index = GroupIndex(manager.record, groupId);
  if (index < 0) return;
  if (TreeGroupNode* node = GroupNode(manager.tree, groupId)) {
    node->text = GroupNodeText(FieldText(manager.record.groups[index].name));
    manager.ui.TreeSetNodeText(kTreeGroupsData + groupId, node->text);
  }
  StoredChangeSend(kChangeGroupRenamed, groupId, 0, groupId);
  BuildSwitchStatusTable(manager);
}

void GroupNewSwitch(Manager& manager, uint16_t groupId) {
  if (!GroupMenuStateOf(manager, groupId).newSwitch) return;
  DialogParams params{-1, groupId};
  const ControlRecord before = manager.record;
  if (manager.ui.RunDialog(manager, DialogId::kNewSwitch, params) != kDialogOk) return;
  if (!RegistrationSave(manager, before)) return;
  ViewSet(manager, kViewGroup, groupId);
  BuildSwitchStatusTable(manager);
  manager.ui.Post([&manager] { TreeChanged(manager); });
  StoredChangeSend(kChangeSwitchAdded, static_cast<uint16_t>(params.first),
                   static_cast<uint16_t>(params.second));
}

void GroupDelete(Manager& manager, uint16_t groupId) {
  if (!GroupMenuStateOf(manager, groupId).deleteGroup) return;
  if (manager.ui.MessageBox(MessageKind::kConfirm, ResStringText(kMsgConfirmGroupDelete),
                            MessageButtons::kYesNo) != kAnswerYes) {
    return;
  }
  ControlRecord& record = manager.record;
  const int index = GroupIndex(record, groupId);
  if (index < 0) return;
  const ControlRecord before = record;
  const int count = GroupsInUse(record);
  std::copy(record.groups + index + 1, record.groups + count, record.groups + index);
  std::memset(&record.groups[count - 1], 0, sizeof(GroupRecord));
  record.groupCount = static_cast<uint8_t>(count - 1);
  if (!RegistrationSave(manager, before)) return;
  if (manager.view.treeViewMode == kViewGroup && manager.view.shownGroupId == groupId) {
    ViewSet(manager, kViewGroup, 0);
    SwitchSelectionClear(manager);
    manager.ui.RefreshPane(Pane::kList, kListRefreshEmpty, 0);
  }
  BuildGroupTree(manager, TreeBuild::kFull, false);
  manager.ui.Post([&manager] { TreePaneRefresh(manager, kTreeRefreshReselect, 0); });
  StoredChangeSend(kChangeGroupDeleted, groupId, 0);
  BuildSwitchStatusTable(manager);
}

}  // namespace

int GroupMenuCommand(Manager& manager, uint32_t command, uint16_t groupId) {
  switch (command) {
    case kCmdGroupRename:
      GroupRename(manager, groupId);
      return 1;
    case kCmdGroupNewSwitch:
      GroupNewSwitch(manager, groupId);
      return 1;
    case kCmdGroupDelete:
      GroupDelete(manager, groupId);
      return 1;
    default:
      return 0;
  }
}

bool GroupNameEditAllowed(uint32_t itemData) {
  return itemData > kTreeGroupsData && itemData < kTreeSegmentsData;
}

bool GroupNameEditEnd(Manager& manager, uint16_t groupId, std::u16string_view text) {
  ControlRecord& record = manager.record;
  const int index = GroupIndex(record, groupId);
  if (index < 0) return false;
  // The name as the rename dialog reads it; the old name again changes nothing and says nothing.
  const std::string name = RegistrationNameRead(text);
  if (name == FieldText(record.groups[index].name)) return false;
  if (const uint32_t refusal = GroupNameRefusal(record, name, index)) {
    char16_t message[kResStringMaxChars];
    FormatResString(message, kResStringMaxChars, refusal, static_cast<int>(kMaxNameBytes));
    manager.ui.MessageBox(MessageKind::kWarning, message);
    return false;
  }
  const ControlRecord before = record;
  SetFieldText(record.groups[index].name, name);
  if (!RegistrationSave(manager, before)) return false;
  if (TreeGroupNode* node = GroupNode(manager.tree, groupId)) {
    node->text = GroupNodeText(name);
    manager.ui.TreeSetNodeText(kTreeGroupsData + groupId, node->text);
  }
  StoredChangeSend(kChangeGroupRenamed, groupId, 0, groupId, name);
  BuildSwitchStatusTable(manager);
  return true;
}

}  // namespace kestrin
