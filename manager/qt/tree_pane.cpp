#include "manager/qt/tree_pane.h"

#include <QTreeWidget>
#include <QVBoxLayout>

namespace kestrin {

TreePane::TreePane(Manager& manager, QWidget* parent)
    : PaneWidget(manager, Pane::kTree, parent), tree_(new QTreeWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
  tree_->setHeaderHidden(true);
  WatchFocus(tree_);
}

QWidget* TreePane::FocusWidget() const { return tree_; }

void TreePane::Refresh(int, int64_t) {}

}  // namespace kestrin
