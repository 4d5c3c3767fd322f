#pragma once
// The tree pane, left of the splitter: one tree of the site, its search groups and, while the
// segment view is on, the address segments of the registered hubs (manager/tree_pane.h). The node
// chosen there decides what the switch list shows.

#include "manager/qt/pane_widget.h"

class QTreeWidget;

namespace kestrin {

class TreePane : public PaneWidget {
 public:
  TreePane(Manager& manager, QWidget* parent);

  QTreeWidget* Tree() const { return tree_; }
  QWidget* FocusWidget() const override;
  void Refresh(int what, int64_t param) override;

 private:
  QTreeWidget* tree_;
};

}  // namespace kestrin
