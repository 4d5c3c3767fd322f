#include "manager/qt/pane_tabs.h"

#include <QPainter>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QVariant>
#include <algorithm>

namespace kestrin {
namespace {

// The properties that mark a tab bar with the panes' look.
constexpr char kHeightProperty[] = "kestrinPaneTabHeight";
constexpr char kWideningProperty[] = "kestrinPaneTabWidening";
constexpr char kFixedWidthProperty[] = "kestrinPaneTabFixedWidth";

}  // namespace

void SetPaneTabLook(QTabBar* bar, int height, int widening, bool fixedWidth) {
  bar->setProperty(kHeightProperty, height);
  bar->setProperty(kWideningProperty, widening);
  bar->setProperty(kFixedWidthProperty, fixedWidth);
  bar->setDrawBase(false);
  bar->setExpanding(false);
  bar->setUsesScrollButtons(true);
}

bool PaneTabLookOf(const QWidget* widget, int* height, int* widening) {
  const auto* bar = qobject_cast<const QTabBar*>(widget);
  if (bar == nullptr) return false;
  const QVariant h = bar->property(kHeightProperty);
  if (!h.isValid()) return false;
  if (height != nullptr) *height = h.toInt();
  if (widening != nullptr) *widening = bar->property(kWideningProperty).toInt();
  return true;
}

void DrawPaneTab(const QStyleOptionTab& tab, int widening, QPainter& painter) {
  const bool selected = (tab.state & QStyle::State_Selected) != 0;
  QRect r = tab.rect;
  // The bar draws the selected tab last, so its widening lies over its neighbours' edges.
  if (selected) r.adjust(-(widening / 2), 0, widening - widening / 2, 0);
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(r, tab.palette.color(QPalette::Button));
  painter.setPen(tab.palette.color(QPalette::Mid));
  painter.setBrush(Qt::NoBrush);
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  if (selected) painter.fillRect(r.adjusted(2, 2, -2, -2), Qt::white);
  painter.setPen(tab.palette.color(QPalette::ButtonText));
  painter.drawText(r, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, tab.text);
  painter.restore();
}

QSize PaneTabSize(const QStyleOptionTab& tab, const QWidget* bar, int height) {
  int text = tab.fontMetrics.horizontalAdvance(tab.text);
  const auto* tabs = qobject_cast<const QTabBar*>(bar);
  if (tabs != nullptr && tabs->property(kFixedWidthProperty).toBool()) {
    for (int i = 0; i < tabs->count(); ++i) {
      text = std::max(text, tab.fontMetrics.horizontalAdvance(tabs->tabText(i)));
    }
  }
  return {text + 2 * kPaneTabTextMargin, height};
}

}  // namespace kestrin
