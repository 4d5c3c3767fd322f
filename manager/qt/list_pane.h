#pragma once
// The list pane, upper right: a tab strip over three lists, the switching hubs of the tree's view,
// the search history of the date bar's month and the alert devices (manager/list_pane.h). The
// lists are views over models of the core's tables; the tab shown is kept in the view state.

#include <array>
#include <functional>

#include "manager/list_pane.h"
#include "manager/qt/pane_widget.h"

class QStackedWidget;
class QTabBar;
class QTreeView;

namespace kestrin {

class ListPane : public PaneWidget {
 public:
  ListPane(Manager& manager, QWidget* parent);

  // The list of a tab (ListPaneTab).
  QTreeView* List(int tab) const { return lists_[static_cast<size_t>(tab)]; }
  QTabBar* Tabs() const { return tabs_; }
  int CurrentTab() const;
  void ShowTab(int tab);

  int CurrentList() const override { return CurrentTab(); }
  bool HasSelectedRow(int list) const override;
  QWidget* FocusWidget() const override;
  void Refresh(int what, int64_t param) override;
  void SetDateColumnTitle(const QString& title) override { dateColumnTitle_ = title; }
  const QString& DateColumnTitle() const { return dateColumnTitle_; }

  // Set by the main window: the tab changed.
  std::function<void(int tab)> onTabChanged;

 private:
  QTabBar* tabs_;
  QStackedWidget* stack_;
  std::array<QTreeView*, kListTabCount> lists_{};
  QString dateColumnTitle_;
};

}  // namespace kestrin
