#pragma once
// What the three panes of the main window have in common: which pane each is, the list it shows
// (manager/window/pane_focus.h), whether that list has a selected row, the refreshes the core asks
// for, and a word to the main window whenever one of its widgets takes the keyboard focus, so that
// the window remembers the pane and the lists' focus flags follow.

#include <QWidget>
#include <cstdint>
#include <functional>

#include "manager/manager_ui.h"
#include "manager/window/pane_focus.h"

namespace kestrin {

struct Manager;

class PaneWidget : public QWidget {
 public:
  PaneWidget(Manager& manager, Pane pane, QWidget* parent);

  Pane Kind() const { return pane_; }

  // The list the pane shows (a ListFocus), kFocusNone when it shows none.
  virtual int CurrentList() const { return kFocusNone; }
  // Whether `list` (a ListFocus of this pane) has a selected row.
  virtual bool HasSelectedRow(int /*list*/) const { return false; }
  // The widget that takes the focus when the pane is activated.
  virtual QWidget* FocusWidget() const = 0;
  // Reloads what `what` names (manager/pane_refresh.h).
  virtual void Refresh(int /*what*/, int64_t /*param*/) {}
  // Runs a command on the pane as if chosen in its context menu (manager/command_ids.h), on
  // `item` as that command takes it.
  virtual void Command(uint32_t /*command*/, int64_t /*item*/) {}
  // The date columns' title changed (manager/window/date_bar.h).
  virtual void SetDateColumnTitle(const QString& /*title*/) {}

  // Set by the main window: one of the pane's widgets took the focus.
  std::function<void(Pane)> onFocus;

 protected:
  // Reports the focus of `widget` (and the pane's own) to onFocus.
  void WatchFocus(QWidget* widget);
  bool eventFilter(QObject* watched, QEvent* event) override;

  Manager& manager_;

 private:
  Pane pane_;
};

}  // namespace kestrin
