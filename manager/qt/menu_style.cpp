#include "manager/qt/menu_style.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionMenuItem>
#include <QStyleOptionTab>

#include "common/qt/draw.h"
#include "manager/qt/pane_tabs.h"
#include "manager/qt/pictures.h"

namespace kestrin {
namespace {

constexpr int kSmallIconHeight = 16;
constexpr int kMenuFrameWidth = 2;
constexpr uint32_t kMenuFrameColour = 0x00A0A0A0;
constexpr uint32_t kEtchShadow = 0x00A0A0A0;
constexpr uint32_t kEtchLight = 0x00FFFFFF;

QColor C(uint32_t colorRef) { return ColorFromColorRef(colorRef); }

// Splits an item's text at its first tab into the label and the accelerator text.
std::pair<QString, QString> SplitAtTab(const QString& text) {
  const qsizetype tab = text.indexOf(u'\t');
  if (tab < 0) return {text, QString()};
  return {text.left(tab), text.mid(tab + 1)};
}

int TextWidth(const QFontMetrics& metrics, const QString& text) {
  return metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
}

}  // namespace

QSize MeasureMenuItem(const QFontMetrics& metrics, const QString& text, bool separator) {
  if (separator) return {kMenuStripWidth, kMenuSeparatorHeight};
  const auto [label, accelerator] = SplitAtTab(text);
  int width = TextWidth(metrics, label) + 40;
  if (!accelerator.isEmpty()) width += TextWidth(metrics, accelerator) + 16;
  return {width, kSmallIconHeight + 4};
}

QRect MenuItemTextRect(const QRect& item) {
  const int left = item.left() + 31;
  return {left, item.top(), item.left() + item.width() - 20 - left, item.height()};
}

void MenuDrawCheckMark(QPainter& painter, int x, int y) {
  // Seven strokes of three pixels, down and then up: a tick.
  static constexpr int kTops[7] = {2, 3, 4, 3, 2, 1, 0};
  for (int i = 0; i < 7; ++i) painter.fillRect(x + i, y + kTops[i], 1, 3, C(kMenuMarkColour));
}

void MenuDrawRadioMark(QPainter& painter, int x, int y) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setPen(Qt::NoPen);
  painter.setBrush(C(kMenuMarkColour));
  painter.drawEllipse(QRect(x, y, 4, 4));
  painter.restore();
}

MenuStyle::MenuStyle(QStyle* base)
    : QProxyStyle(base != nullptr ? base : QStyleFactory::create(QStringLiteral("Fusion"))) {}

QStyle* ManagerStyle() { return new MenuStyle(); }

int MenuStyle::pixelMetric(PixelMetric metric, const QStyleOption* option,
                           const QWidget* widget) const {
  if (PaneTabLookOf(widget, nullptr, nullptr)) {
    switch (metric) {
      case PM_TabBarTabOverlap:
      case PM_TabBarTabShiftHorizontal:
      case PM_TabBarTabShiftVertical:
      case PM_TabBarBaseOverlap:
        return 0;
      default:
        break;
    }
  }
  switch (metric) {
    case PM_MenuPanelWidth:
      return kMenuFrameWidth;
    case PM_MenuHMargin:
    case PM_MenuVMargin:
    case PM_MenuDesktopFrameWidth:
      return 0;
    default:
      return QProxyStyle::pixelMetric(metric, option, widget);
  }
}

int MenuStyle::styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                         QStyleHintReturn* returnData) const {
  // Mnemonics are always underlined in the menus, as the items are drawn.
  if (hint == SH_UnderlineShortcut) return 1;
  return QProxyStyle::styleHint(hint, option, widget, returnData);
}

QSize MenuStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                                  const QWidget* widget) const {
  int tabHeight = 0;
  if (type == CT_TabBarTab && PaneTabLookOf(widget, &tabHeight, nullptr)) {
    if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
      return PaneTabSize(*tab, widget, tabHeight);
    }
  }
  const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option);
  if (type != CT_MenuItem || item == nullptr) {
    return QProxyStyle::sizeFromContents(type, option, size, widget);
  }
  const bool separator = item->menuItemType == QStyleOptionMenuItem::Separator;
  QSize measured = MeasureMenuItem(item->fontMetrics, item->text, separator);
  if (!separator) measured.rwidth() += kMenuCheckAreaWidth;
  // The menu adds the widest accelerator text to every item itself.
  const QString accelerator = SplitAtTab(item->text).second;
  if (!accelerator.isEmpty()) measured.rwidth() -= TextWidth(item->fontMetrics, accelerator);
  return measured;
}

void MenuStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                              QPainter* painter, const QWidget* widget) const {
  switch (element) {
    case PE_PanelMenu:
      painter->fillRect(option->rect, C(kMenuBodyColour));
      return;
    case PE_FrameMenu:
      painter->save();
      painter->setPen(C(kMenuFrameColour));
      painter->setBrush(Qt::NoBrush);
      painter->drawRect(option->rect.adjusted(0, 0, -1, -1));
      painter->setPen(C(kMenuBodyColour));
      painter->drawRect(option->rect.adjusted(1, 1, -2, -2));
      painter->restore();
      return;
    default:
      QProxyStyle::drawPrimitive(element, option, painter, widget);
  }
}

void MenuStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                            const QWidget* widget) const {
  if (element == CE_MenuItem) {
    if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
      DrawMenuItem(*item, *painter);
      return;
    }
  }
  int widening = 0;
  if ((element == CE_TabBarTab || element == CE_TabBarTabShape) &&
      PaneTabLookOf(widget, nullptr, &widening)) {
    if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
      DrawPaneTab(*tab, widening, *painter);
      return;
    }
  }
  // The whole tab, text included, was drawn with its shape.
  if (element == CE_TabBarTabLabel && PaneTabLookOf(widget, nullptr, nullptr)) return;
  if (element == CE_MenuEmptyArea) {
    painter->fillRect(option->rect, C(kMenuBodyColour));
    return;
  }
  QProxyStyle::drawControl(element, option, painter, widget);
}

void MenuStyle::DrawMenuItem(const QStyleOptionMenuItem& item, QPainter& painter) const {
  const QRect& r = item.rect;
  const int l = r.left();
  const int t = r.top();
  const int right = r.left() + r.width();  // exclusive, as the item's rectangle is measured
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.fillRect(r, C(kMenuBodyColour));
  painter.fillRect(QRect(l, t, kMenuStripWidth, r.height()), item.palette.color(QPalette::Button));

  if (item.menuItemType == QStyleOptionMenuItem::Separator) {
    painter.fillRect(QRect(l + 25, t + 4, right - 4 - (l + 25), 1), C(kEtchShadow));
    painter.fillRect(QRect(l + 25, t + 5, right - 4 - (l + 25), 1), C(kEtchLight));
    painter.restore();
    return;
  }

  const bool enabled = (item.state & State_Enabled) != 0;
  const bool selected = enabled && (item.state & State_Selected) != 0;
  if (selected) {
    painter.fillRect(QRect(l + 1, t, right - 1 - (l + 1), r.height()), Qt::black);
    painter.fillRect(QRect(l + 2, t + 1, right - 2 - (l + 2), r.height() - 2),
                     C(kMenuSelectionColour));
  }

  if (item.checkType != QStyleOptionMenuItem::NotCheckable && item.checked) {
    painter.fillRect(QRect(l + 5, t + 2, 18, 16), C(kMenuMarkColour));
    painter.fillRect(QRect(l + 6, t + 3, 16, 14),
                     C(selected ? kMenuMarkBoxSelected : kMenuSelectionColour));
    if (item.checkType == QStyleOptionMenuItem::Exclusive) {
      MenuDrawRadioMark(painter, l + 12, t + 8);
    } else {
      MenuDrawCheckMark(painter, l + 11, t + 7);
    }
  }
  if (!item.icon.isNull()) {
    const QPixmap picture = item.icon.pixmap(QSize(kMenuPictureWidth, kMenuPictureHeight), 1.0,
                                             enabled ? QIcon::Normal : QIcon::Disabled);
    painter.drawPixmap(selected ? l + 4 : l + 5, t + 2, picture);
  }

  const QColor textColour = enabled ? item.palette.color(QPalette::Active, QPalette::WindowText)
                                    : item.palette.color(QPalette::Disabled, QPalette::WindowText);
  painter.setPen(textColour);
  painter.setFont(item.font);
  const auto [label, accelerator] = SplitAtTab(item.text);
  const QRect textRect = MenuItemTextRect(r);
  const int flags = Qt::TextSingleLine | Qt::TextShowMnemonic | Qt::AlignVCenter;
  painter.drawText(textRect, flags | Qt::AlignLeft, label);
  if (!accelerator.isEmpty()) painter.drawText(textRect, flags | Qt::AlignRight, accelerator);

  if (item.menuItemType == QStyleOptionMenuItem::SubMenu) {
    QStyleOption arrow = item;
    arrow.rect = QRect(right - 16, t + (r.height() - 9) / 2, 9, 9);
    arrow.palette.setColor(QPalette::ButtonText, textColour);
    QProxyStyle::drawPrimitive(PE_IndicatorArrowRight, &arrow, &painter, nullptr);
  }
  painter.restore();
}

}  // namespace kestrin
