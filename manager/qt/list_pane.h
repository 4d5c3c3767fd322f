#pragma once
// The list pane, upper right: a tab strip over three lists, the switching hubs of the tree's view,
// the search history of the date bar's month and the alert devices. The lists are views over
// models of the core's rows (manager/panes/list_pane_core.h), reset whole whenever the core refills
// them; every click, key and menu goes to the core. The tab shown is kept in the view state.

#include <QFont>
#include <array>
#include <functional>

#include "manager/panes/list_pane_core.h"
#include "manager/qt/pane_widget.h"

class QLabel;
class QStackedWidget;
class QTabBar;
class QTreeView;

namespace kestrin {

class InfoPane;
class PaneListModel;

class ListPane : public PaneWidget, private ListPaneView {
 public:
  ListPane(Manager& manager, QWidget* parent);

  // Links the pane to the info pane that details its selection and fills the lists that do not
  // wait for the tree's view.
  void Start(InfoPane* info);

  // The list of a tab (ListPaneTab).
  QTreeView* List(int tab) const { return lists_[static_cast<size_t>(tab)]; }
  QTabBar* Tabs() const { return tabs_; }
  int CurrentTab() const;
  void ShowTab(int tab);
  ListPaneCore& Core() { return core_; }

  int CurrentList() const override { return CurrentTab(); }
  bool HasSelectedRow(int list) const override;
  QWidget* FocusWidget() const override;
  void Refresh(int what, int64_t param) override;
  void Command(uint32_t command, int64_t item) override;
  void SetDateColumnTitle(const QString& title) override;
  const QString& DateColumnTitle() const { return dateColumnTitle_; }

  // Set by the main window: the tab changed.
  std::function<void(int tab)> onTabChanged;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // ListPaneView
  void ListReset(int tab) override;
  void ListSelect(int tab, int row) override;
  void ListAddToSelection(int tab, int row) override;
  void ListSelectAll(int tab) override;
  std::vector<int> ListSelectedRows(int tab) const override;
  int ListFocusedRow(int tab) const override;
  void ListScrollToColumn(int tab, int column) override;
  void SetSortIndicator(int tab, int column, bool descending) override;
  void SetAlertListNotice(std::u16string_view text) override;
  uint32_t PopupMenu(const std::vector<PopupItem>& items) override;

  QVariant SwitchCell(int row, int column, int role) const;
  QVariant HistoryCell(int row, int column, int role) const;
  QVariant AlertCell(int row, int column, int role) const;
  int TabOf(QObject* watched) const;

  ListPaneCore core_;
  QTabBar* tabs_;
  QStackedWidget* stack_;
  QLabel* alertNotice_ = nullptr;  // over the alert list
  std::array<PaneListModel*, kListTabCount> models_{};
  std::array<QTreeView*, kListTabCount> lists_{};
  QString dateColumnTitle_;
  QFont boldFont_;
  QFont mediumFont_;
};

}  // namespace kestrin
