#pragma once
// The look of the manager's drop-down and context menus, over the Fusion style: every item has an
// ivory body with a 26-pixel strip in the button-face colour on its left, which carries the item's
// 16 x 15 picture or its check or radio mark in a framed box; the selected item is a lavender bar
// framed in black; separators are etched lines. The menu bar itself keeps Fusion's look.
//
// An item measures the width of its label, plus that of its accelerator text and 16 when it has
// one, plus 40, by the small-icon height plus 4 (20); a separator 26 x 8. The menu then gives every
// item the width of a check mark more, as the window system does for items that a program measures
// itself, so that the text, drawn from 31 pixels in to 20 short of the right edge, keeps its last
// characters. Pictures come from the items' icons: the normal form, or the icon's disabled form
// (the greyed picture) for a greyed item.
//
// The same style draws the panes' tab strips (manager/qt/pane_tabs.h).

#include <QProxyStyle>
#include <QRect>
#include <QSize>
#include <cstdint>

class QFontMetrics;
class QPainter;
class QStyleOptionMenuItem;

namespace kestrin {

// Colours of the menus (0x00BBGGRR).
inline constexpr uint32_t kMenuBodyColour = 0x00F0FFFF;       // RGB(255, 255, 240)
inline constexpr uint32_t kMenuSelectionColour = 0x00EBD8D8;  // RGB(216, 216, 235)
inline constexpr uint32_t kMenuMarkColour = 0x00804040;       // RGB(64, 64, 128)
inline constexpr uint32_t kMenuMarkBoxSelected = 0x00DCC1C1;  // RGB(193, 193, 220)
inline constexpr int kMenuStripWidth = 26;
inline constexpr int kMenuItemHeight = 20;
inline constexpr int kMenuSeparatorHeight = 8;
// The width the menu adds to each measured item: that of a check mark.
inline constexpr int kMenuCheckAreaWidth = 12;

// The size of an item whose text is `text` (label, then a tab and the accelerator text when it
// has one), measured in `metrics`.
QSize MeasureMenuItem(const QFontMetrics& metrics, const QString& text, bool separator);

// Where an item's texts are drawn inside its rectangle: the label left-aligned and the accelerator
// text right-aligned, in one line.
QRect MenuItemTextRect(const QRect& item);

// The mark painters: the tick of a checked item, the dot of a checked radio item.
void MenuDrawCheckMark(QPainter& painter, int x, int y);
void MenuDrawRadioMark(QPainter& painter, int x, int y);

class MenuStyle : public QProxyStyle {
 public:
  // Takes ownership of `base` (Fusion when null).
  explicit MenuStyle(QStyle* base = nullptr);

  void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                   const QWidget* widget = nullptr) const override;
  void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
  QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                         const QWidget* widget = nullptr) const override;
  int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                  const QWidget* widget = nullptr) const override;
  int styleHint(StyleHint hint, const QStyleOption* option = nullptr,
                const QWidget* widget = nullptr,
                QStyleHintReturn* returnData = nullptr) const override;

 private:
  void DrawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter) const;
};

// The manager's application style: Fusion with this menu look.
QStyle* ManagerStyle();

}  // namespace kestrin
