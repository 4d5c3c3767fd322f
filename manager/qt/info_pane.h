#pragma once
// The info pane, lower right: the details of the list pane's selection in one of five windows
// (the linked devices, the hub's search history, the message log, the scan detail, the alert
// detail), chosen by the tab strip at the bottom that belongs to the list pane's tab
// (manager/info_pane.h). The tab chosen in each strip is kept in the view state.

#include <array>
#include <string_view>

#include "manager/info_pane.h"
#include "manager/list_pane.h"
#include "manager/qt/pane_widget.h"

class QPlainTextEdit;
class QStackedWidget;
class QTabBar;
class QTreeView;

namespace kestrin {

class InfoPane : public PaneWidget {
 public:
  InfoPane(Manager& manager, QWidget* parent);

  // The list windows (not kInfoMessageLog).
  QTreeView* List(int window) const;
  QPlainTextEdit* MessageLog() const { return log_; }
  QTabBar* Strip(int listTab) const { return strips_[static_cast<size_t>(listTab)]; }

  // Shows the strip of the list pane's tab and the window of that strip's saved tab.
  void ShowStripFor(int listTab);
  int CurrentWindow() const { return window_; }

  void AppendMessageLog(std::u16string_view text, char kind);

  int CurrentList() const override;
  bool HasSelectedRow(int list) const override;
  QWidget* FocusWidget() const override;
  void Refresh(int what, int64_t param) override;
  void SetDateColumnTitle(const QString& title) override { dateColumnTitle_ = title; }
  const QString& DateColumnTitle() const { return dateColumnTitle_; }

 private:
  // The window of tab `tab` of the strip of `listTab`.
  static int WindowOf(int listTab, int tab);
  void ShowWindow(int window);

  QStackedWidget* stack_;
  std::array<QWidget*, kInfoWindowCount> windows_{};
  QPlainTextEdit* log_;
  std::array<QTabBar*, kListTabCount> strips_{};
  int listTab_ = kListTabSwitches;
  int window_ = kInfoMessageLog;
  QString dateColumnTitle_;
};

}  // namespace kestrin
