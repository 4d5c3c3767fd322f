#pragma once
// The tree pane, left of the splitter: one tree of the site, its search groups and, while the
// segment view is on, the address segments of the registered hubs. It draws the nodes the core
// keeps (manager/panes/tree_pane.h) and hands every choice, click, context command and rename to
// the core's functions; the node chosen there decides what the switch list shows.

#include <cstdint>
#include <string_view>

#include "manager/qt/pane_widget.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace kestrin {

// The role under which each node keeps its item data.
inline constexpr int kTreeItemDataRole = Qt::UserRole + 1;

class TreePane : public PaneWidget {
 public:
  TreePane(Manager& manager, QWidget* parent);

  QTreeWidget* Tree() const { return tree_; }
  QWidget* FocusWidget() const override;
  void Refresh(int what, int64_t param) override;
  void Command(uint32_t command, int64_t item) override;

  // What the core asks of the tree (ManagerUi's tree functions).
  void Rebuild(bool collapseRoot, bool expandSegments);
  void Select(uint32_t itemData);
  void SetNodeText(uint32_t itemData, std::u16string_view text);

  // The node with this item data, or null.
  QTreeWidgetItem* Node(uint32_t itemData) const;

  // Opens the group menu of the node at `position` (in the tree's viewport) and runs what was
  // chosen; returns without a menu for any other node.
  void GroupMenu(const QPoint& position);

 private:
  void SelectionChanged();

  QTreeWidget* tree_;
  bool programSelects_ = false;  // a selection made by the program is not the user's choice
};

}  // namespace kestrin
