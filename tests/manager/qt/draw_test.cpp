// The drawing helpers of the common library, on images: pixels, not pictures.

#include "common/qt/draw.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTreeWidget>

#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

TEST(DrawTest, ColoursAreWrittenBlueGreenRed) {
  EXPECT_EQ(ColorFromColorRef(0x00E6F5E6), QColor(0xE6, 0xF5, 0xE6));
  EXPECT_EQ(ColorFromColorRef(0x00FF0000), QColor(0, 0, 255));
  EXPECT_EQ(ColorFromColorRef(0x000000FF), QColor(255, 0, 0));
}

TEST(DrawTest, ALineOfItsWidthAndColourLeavesThePenAsItWas) {
  QImage image(20, 20, QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  const QPen before(Qt::green, 7);
  painter.setPen(before);
  DrawLine(painter, 0x000000FF, 3, 2, 10, 17, 10);
  EXPECT_EQ(painter.pen(), before);
  painter.end();
  EXPECT_EQ(image.pixelColor(10, 10), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(10, 9), QColor(255, 0, 0));  // three pixels wide
  EXPECT_EQ(image.pixelColor(10, 11), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(10, 13), QColor(Qt::white));
}

TEST(DrawTest, TreeItemsAreAppendedWithTheirValue) {
  testing::TestApplication();
  QTreeWidget tree;
  QPixmap normal(16, 16);
  normal.fill(Qt::gray);
  QPixmap selected(16, 16);
  selected.fill(Qt::blue);
  QTreeWidgetItem* root =
      TreeInsertItem(&tree, nullptr, QIcon(normal), QIcon(selected), QStringLiteral("site"), -1);
  TreeInsertItem(&tree, root, QIcon(normal), QIcon(selected), QStringLiteral("a"), 7);
  QTreeWidgetItem* second =
      TreeInsertItem(&tree, root, QIcon(normal), QIcon(selected), QStringLiteral("b"), 8);
  ASSERT_EQ(root->childCount(), 2);
  EXPECT_EQ(root->child(1), second);
  EXPECT_EQ(second->text(0), QStringLiteral("b"));
  EXPECT_EQ(second->data(0, kTreeItemValueRole).toLongLong(), 8);
  const QImage shownSelected = second->icon(0).pixmap(16, QIcon::Selected).toImage();
  EXPECT_EQ(shownSelected.pixelColor(8, 8), QColor(Qt::blue));
  const QImage shownNormal = second->icon(0).pixmap(16, QIcon::Normal).toImage();
  EXPECT_EQ(shownNormal.pixelColor(8, 8), QColor(Qt::gray));
  EXPECT_EQ(LoadHandCursor().shape(), Qt::PointingHandCursor);
}

}  // namespace
}  // namespace kestrin
