// The look of the menus, by their pixels: the ivory body and the strip, separators, the selection
// bar, the framed marks of checked items, pictures and their greyed form, the accelerator text at
// the right, and the measures of items.

#include "manager/qt/menu_style.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFontMetrics>
#include <QMenu>
#include <QTabBar>
#include <algorithm>

#include "common/qt/draw.h"
#include "manager/qt/pane_tabs.h"
#include "manager/qt/pictures.h"
#include "manager/window/main_menu.h"
#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

QRgb Rgb(uint32_t colorRef) { return ColorFromColorRef(colorRef).rgb() & 0xFFFFFF; }
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

QIcon PictureIcon(int pictureId) {
  QIcon icon;
  icon.addPixmap(MenuPicture(pictureId), QIcon::Normal);
  icon.addPixmap(MenuPictureGreyed(pictureId), QIcon::Disabled);
  return icon;
}

class MenuStyleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApplication();
    menu = std::make_unique<QMenu>();
    plain = menu->addAction(QStringLiteral("Plain item(&P)"));
    menu->addSeparator();
    keyword = menu->addAction(QString::fromStdU16String(u"キーワード検索(&K) ...\t  F3"));
    keyword->setIcon(PictureIcon(204));
    greyed = menu->addAction(QString::fromStdU16String(u"新規検索グループの登録(&G) ..."));
    greyed->setIcon(PictureIcon(202));
    greyed->setEnabled(false);
    auto* group = new QActionGroup(menu.get());
    radio = menu->addAction(QString::fromStdU16String(u"IPアドレス順(&I)"));
    radio->setCheckable(true);
    group->addAction(radio);
    radio->setChecked(true);
    tick = menu->addAction(QStringLiteral("Checked"));
    tick->setCheckable(true);
    tick->setChecked(true);
    sub = menu->addMenu(QString::fromStdU16String(u"検知デバイスのレポート出力(&L)"));
    for (int i = 0; i < 9; ++i) sub->addAction(QStringLiteral("item"));
    menu->popup(QPoint(50, 50));
    QApplication::processEvents();
  }
  void TearDown() override { menu->hide(); }

  QImage Shot() {
    QApplication::processEvents();
    return menu->grab().toImage();
  }
  QRect Item(QAction* action) const { return menu->actionGeometry(action); }

  std::unique_ptr<QMenu> menu;
  QAction* plain = nullptr;
  QAction* keyword = nullptr;
  QAction* greyed = nullptr;
  QAction* radio = nullptr;
  QAction* tick = nullptr;
  QMenu* sub = nullptr;
};

TEST_F(MenuStyleTest, BodyStripAndSeparator) {
  const QImage shot = Shot();
  const QRect r = Item(plain);
  const QRgb strip = menu->palette().color(QPalette::Button).rgb() & 0xFFFFFF;
  EXPECT_EQ(At(shot, r.left() + 2, r.top() + 1), strip);
  EXPECT_EQ(At(shot, r.left() + 25, r.bottom()), strip);
  EXPECT_EQ(At(shot, r.left() + 26, r.top() + 1), Rgb(kMenuBodyColour));
  EXPECT_EQ(At(shot, r.right() - 2, r.bottom() - 1), Rgb(kMenuBodyColour));
  EXPECT_EQ(r.height(), kMenuItemHeight);

  // The separator: 8 high, the strip, then an etched line from 25 to 4 before the right edge.
  const QAction* separator = menu->actions().at(1);
  const QRect s = Item(const_cast<QAction*>(separator));
  EXPECT_EQ(s.height(), kMenuSeparatorHeight);
  EXPECT_EQ(At(shot, s.left() + 10, s.top() + 4), strip);
  EXPECT_EQ(At(shot, s.left() + 25, s.top() + 4), qRgb(160, 160, 160) & 0xFFFFFF);
  EXPECT_EQ(At(shot, s.left() + 25, s.top() + 5), 0xFFFFFFu);
  EXPECT_EQ(At(shot, s.left() + s.width() - 5, s.top() + 4), qRgb(160, 160, 160) & 0xFFFFFF);
  EXPECT_EQ(At(shot, s.left() + s.width() - 4, s.top() + 4), Rgb(kMenuBodyColour));
  EXPECT_EQ(At(shot, s.left() + 40, s.top() + 3), Rgb(kMenuBodyColour));
}

TEST_F(MenuStyleTest, TheSelectedItemIsALavenderBarFramedInBlack) {
  menu->setActiveAction(plain);
  const QImage shot = Shot();
  const QRect r = Item(plain);
  EXPECT_EQ(At(shot, r.left() + 1, r.top() + 5), 0u);
  EXPECT_EQ(At(shot, r.left() + 10, r.top()), 0u);
  EXPECT_EQ(At(shot, r.left() + r.width() - 2, r.top() + 5), 0u);
  EXPECT_EQ(At(shot, r.left() + 10, r.top() + 1), Rgb(kMenuSelectionColour));
  EXPECT_EQ(At(shot, r.left() + r.width() - 3, r.bottom() - 1), Rgb(kMenuSelectionColour));
  EXPECT_EQ(At(shot, r.left(), r.top() + 5),
            menu->palette().color(QPalette::Button).rgb() & 0xFFFFFF);
}

TEST_F(MenuStyleTest, AGreyedItemHasNoBarAndAGreyPicture) {
  menu->setActiveAction(greyed);
  const QImage shot = Shot();
  const QRect r = Item(greyed);
  EXPECT_NE(At(shot, r.left() + 1, r.top() + 5), 0u);
  int grey = 0;
  int coloured = 0;
  for (int y = r.top() + 2; y < r.top() + 17; ++y) {
    for (int x = r.left() + 5; x < r.left() + 21; ++x) {
      const QRgb pixel = At(shot, x, y);
      if (pixel == Rgb(kGreyedPictureColour)) ++grey;
      if (qRed(pixel) != qGreen(pixel) || qGreen(pixel) != qBlue(pixel)) ++coloured;
    }
  }
  EXPECT_GT(grey, 20);
  EXPECT_EQ(coloured, 0);
  // Its text is in the grey-text colour, not black.
  bool black = false;
  for (int x = r.left() + 31; x < r.right(); ++x) {
    for (int y = r.top(); y <= r.bottom(); ++y) black |= At(shot, x, y) == 0u;
  }
  EXPECT_FALSE(black);
}

TEST_F(MenuStyleTest, ThePictureOfASelectedItemMovesOneToTheLeft) {
  auto leftmost = [this](const QImage& shot) {
    const QRect r = Item(keyword);
    for (int x = r.left() + 3; x < r.left() + 25; ++x) {
      for (int y = r.top() + 2; y < r.top() + 17; ++y) {
        const QRgb pixel = At(shot, x, y);
        // The magnifier's frame is the only dark ink of the strip.
        if (qRed(pixel) < 100 && qBlue(pixel) < 100) return x;
      }
    }
    return -1;
  };
  const int normal = leftmost(Shot());
  menu->setActiveAction(keyword);
  const int selected = leftmost(Shot());
  ASSERT_GT(normal, 0);
  EXPECT_EQ(selected, normal - 1);
}

TEST_F(MenuStyleTest, CheckedItemsShowAFramedBoxWithADotOrATick) {
  QImage shot = Shot();
  QRect r = Item(radio);
  EXPECT_EQ(At(shot, r.left() + 5, r.top() + 2), Rgb(kMenuMarkColour));
  EXPECT_EQ(At(shot, r.left() + 22, r.top() + 17), Rgb(kMenuMarkColour));
  EXPECT_EQ(At(shot, r.left() + 7, r.top() + 4), Rgb(kMenuSelectionColour));
  EXPECT_EQ(At(shot, r.left() + 13, r.top() + 9), Rgb(kMenuMarkColour));  // the dot
  EXPECT_EQ(At(shot, r.left() + 18, r.top() + 9), Rgb(kMenuSelectionColour));

  const QRect t = Item(tick);
  // The tick's strokes: (x, y + 2..4), the lowest at (x + 2, y + 4..6), the highest at (x + 6,
  // y..2).
  const int x = t.left() + 11;
  const int y = t.top() + 7;
  EXPECT_EQ(At(shot, x, y + 2), Rgb(kMenuMarkColour));
  EXPECT_EQ(At(shot, x, y + 5), Rgb(kMenuSelectionColour));
  EXPECT_EQ(At(shot, x + 2, y + 6), Rgb(kMenuMarkColour));
  EXPECT_EQ(At(shot, x + 6, y), Rgb(kMenuMarkColour));
  EXPECT_EQ(At(shot, x + 6, y + 3), Rgb(kMenuSelectionColour));

  // Selected, the box is darker.
  menu->setActiveAction(radio);
  shot = Shot();
  EXPECT_EQ(At(shot, r.left() + 7, r.top() + 4), Rgb(kMenuMarkBoxSelected));
}

TEST_F(MenuStyleTest, TheAcceleratorTextEndsTwentyPixelsFromTheRight) {
  keyword->setEnabled(true);
  const QImage shot = Shot();
  const QRect r = Item(keyword);
  const int right = r.left() + r.width();
  auto inkIn = [&](int from, int to) {
    for (int x = from; x < to; ++x) {
      for (int y = r.top(); y <= r.bottom(); ++y) {
        if (qGray(At(shot, x, y)) < 128) return true;
      }
    }
    return false;
  };
  EXPECT_FALSE(inkIn(right - 20, right));
  EXPECT_TRUE(inkIn(right - 30, right - 20));  // "F3"
}

TEST_F(MenuStyleTest, ASubMenuItemWithManyItemsIsDrawnAsAnItem) {
  const QImage shot = Shot();
  const QRect r = Item(sub->menuAction());
  EXPECT_EQ(r.height(), kMenuItemHeight);
  bool ink = false;
  for (int x = r.left() + 31; x < r.left() + 80; ++x) {
    for (int y = r.top(); y <= r.bottom(); ++y) ink |= qGray(At(shot, x, y)) < 128;
  }
  EXPECT_TRUE(ink);
}

TEST_F(MenuStyleTest, ItemsMeasureTheirTexts) {
  const QFontMetrics metrics(menu->font());
  auto width = [&](const QString& text) {
    return metrics.boundingRect(QRect(), Qt::TextSingleLine | Qt::TextShowMnemonic, text).width();
  };
  const QString label = QString::fromStdU16String(u"キーワード検索(&K) ...");
  const QSize keywordSize =
      MeasureMenuItem(metrics, QString::fromStdU16String(u"キーワード検索(&K) ...\t  F3"), false);
  EXPECT_EQ(keywordSize.width(), width(label) + width(QStringLiteral("  F3")) + 56);
  EXPECT_EQ(keywordSize.height(), 20);
  EXPECT_EQ(MeasureMenuItem(metrics, QStringLiteral("Plain"), false).width(),
            width(QStringLiteral("Plain")) + 40);
  EXPECT_EQ(MeasureMenuItem(metrics, QString(), true), QSize(26, 8));
}

TEST(PopupMenuTest, ContextItemsTakeThePictureOfTheirCommand) {
  testing::TestApplication();
  QMenu menu;
  QAction* portMap = menu.addAction(QStringLiteral("port map"));
  QAction* details = menu.addAction(QStringLiteral("details"));
  for (auto [action, command] : {std::pair{portMap, 5514u}, std::pair{details, 5511u}}) {
    if (const int picture = PopupMenuPictureId(command)) action->setIcon(PictureIcon(picture));
  }
  menu.popup(QPoint(10, 10));
  QApplication::processEvents();
  const QImage shot = menu.grab().toImage();
  auto pictureInk = [&](QAction* action) {
    const QRect r = menu.actionGeometry(action);
    int ink = 0;
    for (int y = r.top() + 2; y < r.top() + 17; ++y) {
      for (int x = r.left() + 5; x < r.left() + 21; ++x) {
        if (qGray(At(shot, x, y)) < 200) ++ink;
      }
    }
    return ink;
  };
  EXPECT_GT(pictureInk(portMap), 20);
  EXPECT_EQ(pictureInk(details), 0);
  menu.hide();
}

TEST(PaneTabTest, TabsAreButtonFaceAndTheSelectedOneIsWiderWithAWhiteInside) {
  testing::TestApplication();
  QTabBar bar;
  SetPaneTabLook(&bar, kInfoTabHeight, kInfoTabWidening);
  for (const char16_t* text :
       {u"    デバイス一覧    ", u"      検索履歴      ", u"   稼働メッセージ   "}) {
    bar.addTab(QString::fromStdU16String(text));
  }
  bar.setCurrentIndex(1);
  bar.resize(bar.sizeHint());
  bar.show();
  QApplication::processEvents();
  const QImage shot = bar.grab().toImage();
  const QPalette& palette = bar.palette();
  const QRgb face = palette.color(QPalette::Button).rgb() & 0xFFFFFF;
  const QRgb frame = palette.color(QPalette::Mid).rgb() & 0xFFFFFF;

  EXPECT_EQ(bar.sizeHint().height(), kInfoTabHeight);
  const QFontMetrics metrics(bar.font());
  const QRect first = bar.tabRect(0);
  const QRect chosen = bar.tabRect(1);
  EXPECT_EQ(first.height(), kInfoTabHeight);
  EXPECT_EQ(first.width(), metrics.horizontalAdvance(bar.tabText(0)) + 2 * kPaneTabTextMargin);
  const int middle = first.top() + kInfoTabHeight / 2;
  // A tab that is not chosen: framed at its own edge, button face inside, nothing white.
  EXPECT_EQ(At(shot, first.left(), middle), frame);
  EXPECT_EQ(At(shot, first.left() + 3, first.top() + 3), face);
  EXPECT_EQ(At(shot, bar.tabRect(2).right() - 3, first.bottom() - 3), face);
  // The chosen tab: its frame one pixel out on each side, then a pixel of button face, then the
  // white inner rectangle, which ends 2 pixels inside the widened tab at the top and bottom too.
  EXPECT_EQ(At(shot, chosen.left() - 1, middle), frame);
  EXPECT_EQ(At(shot, chosen.right() + 1, middle), frame);
  EXPECT_EQ(At(shot, chosen.left(), middle), face);
  EXPECT_EQ(At(shot, chosen.right(), middle), face);
  EXPECT_EQ(At(shot, chosen.left() + 1, chosen.top() + 2), 0xFFFFFFu);
  EXPECT_EQ(At(shot, chosen.right() - 1, chosen.bottom() - 2), 0xFFFFFFu);
  EXPECT_EQ(At(shot, chosen.left() + 1, chosen.top() + 1), face);
  EXPECT_EQ(At(shot, chosen.left() + 1, chosen.bottom() - 1), face);
  // Every tab carries its text.
  for (int i = 0; i < bar.count(); ++i) {
    const QRect r = bar.tabRect(i);
    int ink = 0;
    for (int y = r.top() + 2; y < r.bottom() - 1; ++y) {
      for (int x = r.left() + 2; x < r.right() - 1; ++x) ink += qGray(At(shot, x, y)) < 128;
    }
    EXPECT_GT(ink, 10) << i;
  }

  // The list pane's strip: fixed-width tabs as wide as the widest text, 21 pixels high, the
  // chosen one as wide as the rest and still white inside. Texts of different widths show it.
  QTabBar fixed;
  SetPaneTabLook(&fixed, kListTabHeight, kListTabWidening, true);
  for (const char16_t* text : {u"一覧", u"スイッチングハブ一覧", u"検索履歴"}) {
    fixed.addTab(QString::fromStdU16String(text));
  }
  fixed.setCurrentIndex(2);
  fixed.resize(fixed.sizeHint());
  fixed.show();
  QApplication::processEvents();
  const QImage fixedShot = fixed.grab().toImage();
  int widest = 0;
  for (int i = 0; i < fixed.count(); ++i) {
    widest = std::max(widest, metrics.horizontalAdvance(fixed.tabText(i)));
  }
  ASSERT_NE(metrics.horizontalAdvance(fixed.tabText(0)), widest);
  for (int i = 0; i < fixed.count(); ++i) {
    EXPECT_EQ(fixed.tabRect(i).width(), widest + 2 * kPaneTabTextMargin) << i;
    EXPECT_EQ(fixed.tabRect(i).height(), kListTabHeight) << i;
  }
  const QRect last = fixed.tabRect(2);
  const int lastMiddle = last.top() + kListTabHeight / 2;
  EXPECT_EQ(At(fixedShot, last.left(), lastMiddle), frame);
  EXPECT_EQ(At(fixedShot, last.left() + 1, lastMiddle), face);
  EXPECT_EQ(At(fixedShot, last.left() + 2, last.top() + 2), 0xFFFFFFu);
  EXPECT_EQ(At(fixedShot, fixed.tabRect(1).right() - 3, last.top() + 3), face);

  // A tab bar without the panes' look keeps the style's own.
  QTabBar page;
  page.addTab(QStringLiteral("page"));
  EXPECT_FALSE(PaneTabLookOf(&page, nullptr, nullptr));
  EXPECT_NE(page.sizeHint().height(), kInfoTabHeight);
}

}  // namespace
}  // namespace kestrin
