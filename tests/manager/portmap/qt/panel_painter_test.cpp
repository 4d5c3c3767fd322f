// The port map's panel painted on an image on the offscreen platform: the pictures' sizes and
// sockets, each LED's colour inside its box and nowhere outside it, the mark over its socket, the
// texts in their rectangles, and the painter left as it was.

#include "manager/portmap/qt/panel_painter.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>

#include "common/qt/draw.h"
#include "manager/portmap/panel_scene.h"
#include "manager/portmap/qt/panel_images.h"
#include "tests/manager/qt/qt_test_environment.h"

namespace kestrin {
namespace {

const QColor kBackground(0xE6, 0xF5, 0xE6);

QImage Canvas() {
  QImage image(1000, 300, QImage::Format_RGB32);
  image.fill(kBackground);
  return image;
}

QImage Painted(const PanelScene& scene) {
  QImage image = Canvas();
  QPainter painter(&image);
  PanelScenePaint(painter, scene);
  painter.end();
  return image;
}

// Pixels darker than the background's grey in a rectangle: the strokes of a text.
int InkIn(const QImage& image, const QRect& rect) {
  int ink = 0;
  for (int y = rect.top(); y <= rect.bottom(); ++y) {
    for (int x = rect.left(); x <= rect.right(); ++x) {
      if (qGray(image.pixel(x, y)) < 128) ++ink;
    }
  }
  return ink;
}

class PanelPainterTest : public ::testing::Test {
 protected:
  void SetUp() override { testing::TestApplication(); }
};

TEST_F(PanelPainterTest, PicturesHaveTheirMadeSizes) {
  for (const PanelImageSize& size : PanelImageSizes()) {
    SCOPED_TRACE(size.imageId);
    const QImage image = PanelImage(size.imageId);
    EXPECT_EQ(image.width(), size.sourceWidth);
    EXPECT_EQ(image.height(), size.sourceHeight);
  }
  // The route map copies 244 x 20 pixels of the 34- to 48-port picture.
  EXPECT_EQ(PanelImage(257).size(), QSize(244, 20));
  EXPECT_TRUE(PanelImage(260).isNull());
}

// Every column of a panel picture has a socket under the place its mark is drawn, on each row.
TEST_F(PanelPainterTest, SocketsLieUnderTheMarkColumns) {
  const QColor socketHole = ColorFromColorRef(0x00707070);
  for (const PanelImageSize& size : PanelImageSizes()) {
    const std::optional<PanelImageColumns> columns = PanelImageColumnsFind(size.imageId);
    if (!columns) continue;
    QImage shown = Canvas();
    {
      QPainter painter(&shown);
      painter.drawImage(QRect(140, 160, size.displayWidth, size.displayHeight),
                        PanelImage(size.imageId));
    }
    const bool twoRows = size.displayHeight == 50;
    for (int column = 0; column < columns->count; ++column) {
      SCOPED_TRACE(::testing::Message() << "picture " << size.imageId << ", column " << column + 1);
      const int centreX = columns->markX[column] + 7;
      for (int top : twoRows ? std::vector<int>{167, 189} : std::vector<int>{168}) {
        EXPECT_EQ(shown.pixelColor(centreX, top + 7), socketHole) << "row at " << top;
      }
    }
  }
}

TEST_F(PanelPainterTest, LedsAreCirclesOfTheirColourInsideTheirBox) {
  std::array<uint8_t, 4> admin{2, 1, 0, 1};
  std::array<uint8_t, 4> oper{3, 1, 0, 2};
  std::array<uint16_t, 4> linked{1, 0, 0, 1};
  PanelInput input;
  input.portCount = 4;
  input.portAdminState = admin;
  input.portOperState = oper;
  input.hasDevices = linked;
  const PanelScene scene = PanelSceneBuild(input);
  const QImage image = Painted(scene);
  // Port 1: red Admins, orange Oper, blue Connect, in the first column below the picture.
  EXPECT_EQ(image.pixelColor(234 + 3, 212 + 3), QColor(255, 0, 0));
  EXPECT_EQ(image.pixelColor(234 + 3, 224 + 3), QColor(255, 0xA5, 0));
  EXPECT_EQ(image.pixelColor(234 + 3, 237 + 3), QColor(0, 0, 255));
  // Port 2: green, green and no Connect LED.
  EXPECT_EQ(image.pixelColor(255 + 3, 212 + 3), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(255 + 3, 224 + 3), QColor(0, 255, 0));
  EXPECT_EQ(image.pixelColor(255 + 3, 237 + 3), kBackground);
  for (const PanelLed& led : scene.leds) {
    SCOPED_TRACE(::testing::Message() << "port index " << led.portIndex);
    const QColor colour = ColorFromColorRef(led.colour);
    const QRect box(led.box.x, led.box.y, led.box.width, led.box.height);
    EXPECT_EQ(image.pixelColor(box.center()), colour);
    // Nothing of the LED outside its box; a circle leaves the box's corners free.
    for (int x = box.left() - 2; x <= box.right() + 2; ++x) {
      for (int y = box.top() - 2; y <= box.bottom() + 2; ++y) {
        if (!box.contains(x, y)) {
          EXPECT_EQ(image.pixelColor(x, y), kBackground) << x << "," << y;
        }
      }
    }
    EXPECT_NE(image.pixelColor(box.topLeft()), colour);
    EXPECT_NE(image.pixelColor(box.bottomRight()), colour);
  }
}

TEST_F(PanelPainterTest, ThePanelPictureFillsItsPlace) {
  PanelInput input;
  input.portCount = 26;
  input.layout = {2, 1, 1};
  const PanelScene scene = PanelSceneBuild(input);
  const QImage image = Painted(scene);
  EXPECT_NE(image.pixelColor(140, 160), kBackground);
  EXPECT_NE(image.pixelColor(140 + 374, 160 + 49), kBackground);
  EXPECT_EQ(image.pixelColor(139, 180), kBackground);
  EXPECT_EQ(image.pixelColor(140 + 375, 180), kBackground);
  EXPECT_EQ(image.pixelColor(300, 159), kBackground);
  EXPECT_EQ(image.pixelColor(300, 210), kBackground);
}

TEST_F(PanelPainterTest, TheMarkCoversTheSelectedSocket) {
  PanelInput input;
  input.portCount = 26;
  input.layout = {2, 1, 1};
  const QImage plain = Painted(PanelSceneBuild(input));
  input.selection.kind = kPortPhysical;
  input.selection.index = 13;  // port 14: first column of the lower row
  const QImage marked = Painted(PanelSceneBuild(input));
  const QColor markFace(255, 255, 0);
  EXPECT_EQ(marked.pixelColor(230 + 7, 189 + 7), markFace);
  EXPECT_NE(plain.pixelColor(230 + 7, 189 + 7), markFace);
  EXPECT_EQ(marked.pixelColor(230 + 7, 167 + 7), plain.pixelColor(230 + 7, 167 + 7));
  // Nothing else changes.
  int changed = 0;
  for (int y = 0; y < plain.height(); ++y) {
    for (int x = 0; x < plain.width(); ++x) {
      if (plain.pixel(x, y) != marked.pixel(x, y)) {
        ++changed;
        EXPECT_TRUE(QRect(230, 189, 15, 15).contains(x, y)) << x << "," << y;
      }
    }
  }
  EXPECT_GT(changed, 0);
}

TEST_F(PanelPainterTest, TextsAreDrawnInTheirRectangles) {
  PanelInput input;
  input.portCount = 26;
  input.layout = {2, 2, 3};
  const PanelScene scene = PanelSceneBuild(input);
  const QImage image = Painted(scene);
  for (const PanelText& text : scene.texts) {
    SCOPED_TRACE(text.text);
    const QRect rect(text.rect.x, text.rect.y, text.rect.width, text.rect.height);
    EXPECT_GT(InkIn(image, rect.adjusted(0, -2, 0, 2)), 5);
  }
  // Between two numbers of a row there is no ink: each stays over its own column.
  EXPECT_EQ(InkIn(image, QRect(251, 145, 1, 12)), 0);
  QImage artifact = image;
  artifact.save(QString::fromStdString(testing::ArtifactPath("port_panel_26.png")));
}

TEST_F(PanelPainterTest, PaintingLeavesThePainterAsItWas) {
  PanelInput input;
  input.portCount = 12;
  input.selection.kind = kPortPhysical;
  QImage image = Canvas();
  QPainter painter(&image);
  const QPen pen(Qt::magenta, 3);
  const QBrush brush(Qt::cyan);
  QFont font = painter.font();
  font.setPixelSize(23);
  painter.setPen(pen);
  painter.setBrush(brush);
  painter.setFont(font);
  for (int i = 0; i < 3; ++i) PanelScenePaint(painter, PanelSceneBuild(input));
  EXPECT_EQ(painter.pen(), pen);
  EXPECT_EQ(painter.brush(), brush);
  EXPECT_EQ(painter.font(), font);
  painter.end();
}

TEST_F(PanelPainterTest, AHubWithoutAPanelPaintsNothing) {
  PanelInput input;
  input.portCount = 51;
  const QImage image = Painted(PanelSceneBuild(input));
  EXPECT_EQ(image, Canvas());
}

}  // namespace
}  // namespace kestrin
