#pragma once
// The nodes of the tree pane as the manager's state holds them (Manager::tree): the site as root,
// the search groups of the settings record and, while the segment view is on, the address
// segments into which the registered hubs fall. The tree pane's core builds them and says what
// choosing one does (manager/panes/tree_pane.h); the Qt pane draws them. GUI thread.

#include <cstdint>
#include <string>
#include <vector>

#include "manager/views/segment_table.h"

namespace kestrin {

struct TreeGroupNode {
  uint16_t groupId = 0;
  std::u16string text;  // "Name [<name>]"
};

struct TreeNodes {
  std::u16string rootText;            // the site name
  std::vector<TreeGroupNode> groups;  // in the settings record's order
  bool segmentsShown = false;         // the segment tree is in the tree
  SegmentTable segments;              // empty while the segment view is off
  uint32_t currentItemData = 0;       // the node the view shows; 0 none yet
};

}  // namespace kestrin
