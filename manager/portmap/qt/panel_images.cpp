#include "manager/portmap/qt/panel_images.h"

#include <QGuiApplication>
#include <QPainter>
#include <cmath>
#include <map>

#include "common/qt/draw.h"
#include "manager/portmap/panel_layout.h"
#include "manager/portmap/panel_scene.h"

namespace kestrin {
namespace {

// The pictures' colours (0x00BBGGRR).
constexpr uint32_t kCaseFrame = 0x00505050;
constexpr uint32_t kCaseFace = 0x00D0D0D0;
constexpr uint32_t kCaseLight = 0x00F0F0F0;
constexpr uint32_t kCaseShade = 0x00989898;
constexpr uint32_t kSocketFrame = 0x00303030;
constexpr uint32_t kSocketHole = 0x00707070;
constexpr uint32_t kSocketLatch = 0x00B0B0B0;
constexpr uint32_t kPowerLamp = 0x0000C000;
constexpr uint32_t kMarkFrame = 0x000000FF;
constexpr uint32_t kMarkFace = 0x0000FFFF;

QColor C(uint32_t colorRef) { return ColorFromColorRef(colorRef); }

// The row tops, in the shown picture, of the sockets: where the marks are drawn.
constexpr int kPanelTop = 160;
constexpr int kOneRowMarkTop = 168;
constexpr int kUpperMarkTop = 167;
constexpr int kLowerMarkTop = 189;
constexpr int kMarkShown = 15;

// A shown position brought back to the made picture's pixels.
int MadeFromShown(int shown, int made, int shownSize) {
  return static_cast<int>(std::lround(static_cast<double>(shown) * made / shownSize));
}

// A socket of w x h at (x, y); its latch faces away from the picture's middle.
void Socket(QPainter& p, int x, int y, int w, int h, bool latchUp) {
  p.fillRect(x, y, w, h, C(kSocketFrame));
  p.fillRect(x + 1, y + 1, w - 2, h - 2, C(kSocketHole));
  const int latchY = latchUp ? y + 1 : y + h - 2;
  p.fillRect(x + w / 2 - 1, latchY, 2, 1, C(kSocketLatch));
}

QImage PanelPicture(const PanelImageSize& size, const PanelImageColumns& columns) {
  QImage image(size.sourceWidth, size.sourceHeight, QImage::Format_RGB32);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing, false);
  const int w = size.sourceWidth;
  const int h = size.sourceHeight;
  p.fillRect(0, 0, w, h, C(kCaseFrame));
  p.fillRect(1, 1, w - 2, h - 2, C(kCaseFace));
  p.fillRect(1, 1, w - 2, 1, C(kCaseLight));
  p.fillRect(1, h - 2, w - 2, 1, C(kCaseShade));

  const int socketW = MadeFromShown(kMarkShown, w, size.displayWidth);
  const int socketH = MadeFromShown(kMarkShown, h, size.displayHeight);
  // The case's left end, before the first socket: a power lamp and a vent.
  const int firstSocket = MadeFromShown(columns.markX[0] - 140, w, size.displayWidth);
  p.fillRect(3, h / 2 - 1, 2, 2, C(kPowerLamp));
  for (int x = 7; x + 1 < firstSocket - 3; x += 2) p.fillRect(x, 3, 1, h - 6, C(kCaseShade));

  const bool twoRows = size.displayHeight > 30;
  for (int column = 0; column < columns.count; ++column) {
    const int x = MadeFromShown(columns.markX[column] - 140, w, size.displayWidth);
    if (twoRows) {
      Socket(p, x, MadeFromShown(kUpperMarkTop - kPanelTop, h, size.displayHeight), socketW,
             socketH, true);
      Socket(p, x, MadeFromShown(kLowerMarkTop - kPanelTop, h, size.displayHeight), socketW,
             socketH, false);
    } else {
      Socket(p, x, MadeFromShown(kOneRowMarkTop - kPanelTop, h, size.displayHeight), socketW,
             socketH, false);
    }
  }
  p.end();
  return image;
}

// The mark: a lit socket, its latch towards the row's LEDs.
QImage MarkPicture(const PanelImageSize& size, bool upper) {
  QImage image(size.sourceWidth, size.sourceHeight, QImage::Format_RGB32);
  QPainter p(&image);
  const int w = size.sourceWidth;
  const int h = size.sourceHeight;
  p.fillRect(0, 0, w, h, C(kMarkFrame));
  p.fillRect(1, 1, w - 2, h - 2, C(kMarkFace));
  p.fillRect(w / 2 - 1, upper ? 1 : h - 2, 3, 1, C(kMarkFrame));
  p.end();
  return image;
}

QImage PictureMake(int imageId) {
  const std::optional<PanelImageSize> size = PanelImageSizeFind(imageId);
  if (!size) return {};
  if (imageId == kPanelMarkUpper || imageId == kPanelMarkLower) {
    return MarkPicture(*size, imageId == kPanelMarkUpper);
  }
  const std::optional<PanelImageColumns> columns = PanelImageColumnsFind(imageId);
  if (!columns) return {};
  return PanelPicture(*size, *columns);
}

}  // namespace

QImage PanelImage(int imageId) {
  // Made on the GUI thread only, like every picture of the manager.
  static std::map<int, QImage> made;
  auto found = made.find(imageId);
  if (found == made.end()) found = made.emplace(imageId, PictureMake(imageId)).first;
  return found->second;
}

QFont PanelFont() {
  QFont font = QGuiApplication::font();
  font.setPixelSize(kPanelFontPixels);
  return font;
}

}  // namespace kestrin
