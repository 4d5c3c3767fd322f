#include "manager/qt/pane_widget.h"

#include <QEvent>

namespace kestrin {

PaneWidget::PaneWidget(Manager& manager, Pane pane, QWidget* parent)
    : QWidget(parent), manager_(manager), pane_(pane) {}

void PaneWidget::WatchFocus(QWidget* widget) { widget->installEventFilter(this); }

bool PaneWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusIn && onFocus) onFocus(pane_);
  return QWidget::eventFilter(watched, event);
}

}  // namespace kestrin
