// Dialog units: the base units of a font and the rounding of template rectangles to pixels.

#include "common/qt/dialog_units.h"

#include <gtest/gtest.h>

#include <QFontMetrics>

#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

TEST(DialogUnitsTest, BaseUnitsAreTheHalvedAverageLetterWidthAndTheFontHeight) {
  testing::TestApplication();
  QFont font(QStringLiteral("Noto Sans CJK JP"));
  font.setPointSize(9);
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  const DialogBaseUnits base = DialogBaseUnitsOf(font);
  EXPECT_EQ(base.x, (letters / 26 + 1) / 2);
  EXPECT_EQ(base.y, metrics.height());
  EXPECT_GT(base.x, 0);
}

TEST(DialogUnitsTest, UnitsRoundToTheNearestPixel) {
  const DialogBaseUnits base{7, 17};
  struct Case {
    int units, across, down;
  };
  const Case cases[] = {
      {0, 0, 0},        {1, 2, 2},     // 1.75, 2.125
      {2, 4, 4},                       // 3.5 rounds up, 4.25
      {4, 7, 9},                       // 7, 8.5 rounds up
      {500, 875, 1063}, {-2, -4, -4},  // halves away from zero on both sides
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.units);
    EXPECT_EQ(DialogUnitsAcross(base, c.units), c.across);
    EXPECT_EQ(DialogUnitsDown(base, c.units), c.down);
  }
}

TEST(DialogUnitsTest, ARectangleConvertsEachEdgeSoNeighboursMeet) {
  const DialogBaseUnits base{7, 17};
  // Left 10.5 -> 11, right 63 -> width 52; top 12.75 -> 13, bottom 29.75 -> 30, height 17.
  EXPECT_EQ(DialogRectToPixels(base, 6, 6, 30, 8), QRect(11, 13, 52, 17));
  // The next control starts where this one ends.
  const QRect first = DialogRectToPixels(base, 3, 3, 3, 3);
  const QRect second = DialogRectToPixels(base, 6, 6, 3, 3);
  EXPECT_EQ(first.x() + first.width(), second.x());
  EXPECT_EQ(first.y() + first.height(), second.y());
}

}  // namespace
}  // namespace kestrin
