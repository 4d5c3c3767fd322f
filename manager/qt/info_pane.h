#pragma once
// The info pane, lower right: the details of the list pane's selection in one of five windows
// (the linked devices, the hub's search history, the message log, the scan detail, the alert
// detail), chosen by the tab strip at the bottom that belongs to the list pane's tab. The lists
// are views over models of the core's rows (manager/panes/info_pane_core.h), reset whole whenever
// the core refills them; the message log shows the core's log text (manager/link/message_log.h).
// The tab chosen in each strip is kept in the view state; the strips are drawn in the panes' tab
// look (manager/qt/pane_tabs.h), and a tab chosen activates its window.

#include <QFont>
#include <array>
#include <string_view>

#include "manager/link/message_log.h"
#include "manager/pane_refresh.h"
#include "manager/panes/info_pane_core.h"
#include "manager/qt/pane_widget.h"

class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTreeView;

namespace kestrin {

class PaneListModel;

class InfoPane : public PaneWidget, private InfoPaneView {
 public:
  InfoPane(Manager& manager, QWidget* parent);

  // The list windows (not kInfoMessageLog).
  QTreeView* List(int window) const;
  QPlainTextEdit* MessageLog() const { return log_; }
  QTabBar* Strip(int listTab) const { return strips_[static_cast<size_t>(listTab)]; }
  InfoPaneCore& Core() { return core_; }

  // Shows the strip of the list pane's tab and the window of that strip's saved tab.
  void ShowStripFor(int listTab);
  int CurrentWindow() const { return window_; }

  // Applies what changed in the message log's text to its window.
  void ShowMessageLogChanges(const MessageLogChanges& changes);

  int CurrentList() const override;
  bool HasSelectedRow(int list) const override;
  QWidget* FocusWidget() const override;
  void Refresh(int what, int64_t param) override;
  void Command(uint32_t command, int64_t item) override;
  void SetDateColumnTitle(const QString& title) override;
  const QString& DateColumnTitle() const { return dateColumnTitle_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // InfoPaneView
  void ListReset(int window) override;
  void ListSelect(int window, int row) override;
  void ListScrollToColumn(int window, int column) override;
  void SetSortIndicator(int column, bool descending) override;
  void ShowStrip(int listTab) override { ShowStripFor(listTab); }
  void ShowWindow(int window) override;
  uint32_t PopupMenu(const std::vector<PopupItem>& items) override;

  void FitAlertDetail();
  int WindowOfWidget(QObject* watched) const;

  QVariant LinkedCell(int row, int column, int role) const;
  QVariant HubHistoryCell(int row, int column, int role) const;
  QVariant ScanDetailCell(int row, int column, int role) const;
  QVariant AlertDetailCell(int row, int column, int role) const;

  InfoPaneCore core_;
  QStackedWidget* stack_;
  std::array<QWidget*, kInfoWindowCount> windows_{};
  std::array<PaneListModel*, kInfoWindowCount> models_{};
  QPlainTextEdit* log_;
  std::array<QTabBar*, kListTabCount> strips_{};
  int listTab_ = kListTabSwitches;
  int window_ = kInfoMessageLog;
  QString dateColumnTitle_;
  QFont boldFont_;
  QFont mediumFont_;
};

}  // namespace kestrin
