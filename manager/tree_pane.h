#pragma once
// The tree pane's side in the core: what its refreshes do. The pane (manager/qt/tree_pane.h)
// shows the site, its search groups and, while the segment view is on, the address segments of
// the registered hubs; the node chosen there decides what the switch list shows (the view mode
// and id kept in the view state).

#include <cstdint>

namespace kestrin {

// What a refresh of the tree pane does (RefreshPane(Pane::kTree, what, param)).
enum TreeRefresh : int {
  kTreeRefreshNothing = 1,
  kTreeRefreshReselect = 2,  // param 1: without activating the pane
  kTreeRefreshSegments = 3,  // rebuild the segment tree
};

}  // namespace kestrin
