#pragma once
// The tree pane's core: which nodes the tree shows, what choosing one does to the view, the group
// menu's commands and the in-place rename of a group. The tree chooses what the switch list of
// the list pane shows: the site as root, below it the search groups of the settings record and,
// while the segment view is on, the address segments into which the registered hubs fall
// (manager/views/tree_nodes.h). The Qt pane draws these nodes and hands every user action to the
// functions below; it never decides anything itself. GUI thread.
//
// Each node carries an item data word that names it: the root kTreeRootData, the group tree
// kTreeGroupsData and a group kTreeGroupsData + its id, the segment tree kTreeSegmentsData and
// a segment kTreeSegmentsData + its number. The view (ViewStateBlock: treeViewMode and
// shownGroupId) is the node chosen: mode 0 the root or nothing, 1 a group (id 0: the group tree),
// 2 a segment (number 0: the segment tree).

#include <cstdint>
#include <string>
#include <string_view>

#include "manager/pane_refresh.h"
#include "manager/views/tree_nodes.h"

namespace kestrin {

struct Manager;

inline constexpr uint32_t kTreeRootData = 0x100000;
inline constexpr uint32_t kTreeGroupsData = 0x200000;
inline constexpr uint32_t kTreeSegmentsData = 0x400000;

// View modes.
inline constexpr uint16_t kViewRoot = 0;
inline constexpr uint16_t kViewGroup = 1;
inline constexpr uint16_t kViewSegment = 2;

// Icons of the nodes (the manager's small image list).
inline constexpr int kIconRoot = 167;
inline constexpr int kIconGroupTree = 165;
inline constexpr int kIconGroup = 166;
inline constexpr int kIconSegmentTree = 164;
inline constexpr int kIconSegment = 166;

inline constexpr char16_t kGroupTreeText[] = u"Group Tree";
inline constexpr char16_t kSegmentTreeText[] = u"NetAddr Tree";

// The in-place edit of a group's name takes at most this many characters.
inline constexpr int kGroupNameEditMaxChars = 38;

// "Name [<name>]" of a group name in Shift_JIS.
std::u16string GroupNodeText(std::string_view name);

// Tree building modes.
enum class TreeBuild { kFull, kSegments };

// Rebuilds the nodes (kFull: all of them; kSegments: the segment tree only) and has the pane
// redraw them; with collapseRoot the root is shown collapsed.
void BuildGroupTree(Manager& manager, TreeBuild mode, bool collapseRoot);

// The pane's creation: no hub, search or alert selected, the whole tree built with the root
// collapsed, and the saved view chosen again once the pane is up.
void TreePaneCreate(Manager& manager);

// A refresh request to the tree pane (TreeRefresh); other codes do nothing.
void TreePaneRefresh(Manager& manager, int what, int64_t param);

// The item data of the node that shows the view, or 0 when no node does.
uint32_t TreeViewItemData(const Manager& manager);

// Whether the tree's view shows the hub: a group view its group's hubs, a segment view the
// segment's own hubs; the root and the two tree nodes show none.
bool SwitchInView(const Manager& manager, uint16_t groupId, uint16_t switchId);

// The user chose the node with this item data (a program's selection is not reported).
void TreeSelectionChanged(Manager& manager, uint32_t itemData);

// A click into the tree: no list has the focus any more.
void TreeClicked(Manager& manager);

// The segment view was switched on or off (the new ViewStateBlock::segmentView): the segment tree
// is built or goes, and the view menu's item names what choosing it next does.
void TreeSegmentView(Manager& manager, bool on);

// Switches the segment view on or off, as the view menu's item does: the view state keeps the new
// value at once, and the tree follows (TreeSegmentView) once the running command has returned.
void SegmentViewSwitch(Manager& manager, bool on);

// A group or hub was added (tree changes 1 and 2): rebuild the tree, keeping the nodes the user
// opened open, and choose the view again.
void TreeChanged(Manager& manager);

// The site's name changed: the root shows it after 100 ms.
void TreeSiteName(Manager& manager);

// The group menu of a group node is offered only while the engine runs; otherwise says so and
// returns false.
bool GroupMenuOffered(Manager& manager);

// Which items of the group menu can be chosen.
struct GroupMenuState {
  bool newSwitch = true;    // false with 100 hubs registered or 10 in the group
  bool deleteGroup = true;  // false while a search runs
};
GroupMenuState GroupMenuStateOf(const Manager& manager, uint16_t groupId);

// Runs a command of the group menu (kCmdGroupRename, kCmdGroupNewSwitch, kCmdGroupDelete) on a
// group. Returns 1 when the command was one of them.
int GroupMenuCommand(Manager& manager, uint32_t command, uint16_t groupId);

// Whether the node with this item data may be renamed in place: group nodes only.
bool GroupNameEditAllowed(uint32_t itemData);

// The in-place edit of a group's node ended with `text`. Applies the new name when the rename
// dialog would take it (manager/registration_names.h) and it differs from the old one; returns
// whether it did. A name the rule refuses is told with the dialog's message; the node keeps its
// old text otherwise.
bool GroupNameEditEnd(Manager& manager, uint16_t groupId, std::u16string_view text);

}  // namespace kestrin
