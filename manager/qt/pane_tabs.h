#pragma once
// The look of the panes' tab strips, drawn by the manager's style (manager/qt/menu_style.h) for
// every tab bar marked with SetPaneTabLook: each tab is filled with the button face and framed in
// the shadow colour, the selected one is drawn wider than its place by the strip's widening and
// holds a white inner rectangle 2 pixels in (4 pixels less wide and high); every text is centred
// in the button-text colour. Tabs are as high as the strip says, and never shift or overlap; a
// strip of fixed-width tabs makes every tab as wide as its widest. Other tab bars (the dialogs'
// pages) keep the style's own look.

#include <QSize>

class QPainter;
class QStyleOptionTab;
class QTabBar;
class QWidget;

namespace kestrin {

// The info pane's strips: 20 pixels high, the selected tab 2 pixels wider.
inline constexpr int kInfoTabHeight = 20;
inline constexpr int kInfoTabWidening = 2;
// The list pane's strip: 21 pixels high, fixed-width tabs, the selected tab as wide as the rest.
inline constexpr int kListTabHeight = 21;
inline constexpr int kListTabWidening = 0;
// The room left and right of a tab's text.
inline constexpr int kPaneTabTextMargin = 6;

// Gives `bar` the panes' look, with tabs `height` pixels high and the selected one `widening`
// pixels wider than its place (half on each side); with `fixedWidth` every tab is as wide as the
// widest tab's text needs.
void SetPaneTabLook(QTabBar* bar, int height, int widening, bool fixedWidth = false);

// Whether `widget` is a tab bar with the panes' look; its height and widening when it is.
bool PaneTabLookOf(const QWidget* widget, int* height, int* widening);

// Draws one tab of such a bar.
void DrawPaneTab(const QStyleOptionTab& tab, int widening, QPainter& painter);

// The size of a tab of such a bar: its text's width and a margin on each side, by `height`; on a
// bar of fixed-width tabs, the widest text's width.
QSize PaneTabSize(const QStyleOptionTab& tab, const QWidget* bar, int height);

}  // namespace kestrin
