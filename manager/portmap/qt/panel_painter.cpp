#include "manager/portmap/qt/panel_painter.h"

#include <QPainter>

#include "common/qt/draw.h"
#include "manager/portmap/panel_scene.h"
#include "manager/portmap/qt/panel_images.h"

namespace kestrin {
namespace {

QRect RectOf(const PanelRect& rect) { return QRect(rect.x, rect.y, rect.width, rect.height); }

void PicturePaint(QPainter& painter, const PanelPicture& picture) {
  const QImage image = PanelImage(picture.imageId);
  if (!image.isNull()) painter.drawImage(RectOf(picture.target), image);
}

}  // namespace

void PanelScenePaint(QPainter& painter, const PanelScene& scene) {
  if (!scene.panel) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
  PicturePaint(painter, *scene.panel);

  painter.setFont(PanelFont());
  painter.setPen(Qt::black);
  for (const PanelText& text : scene.texts) {
    const int align = text.align == PanelTextAlign::kCentre ? Qt::AlignHCenter : Qt::AlignLeft;
    painter.drawText(RectOf(text.rect), align | Qt::AlignVCenter | Qt::TextDontClip,
                     QString::fromUtf8(text.text));
  }

  // The circle fills the LED's box: a one-pixel outline on the box's inner edge.
  for (const PanelLed& led : scene.leds) {
    const QColor colour = ColorFromColorRef(led.colour);
    painter.setPen(QPen(colour, 1));
    painter.setBrush(colour);
    painter.drawEllipse(
        QRectF(led.box.x + 0.5, led.box.y + 0.5, led.box.width - 1, led.box.height - 1));
  }

  if (scene.mark) PicturePaint(painter, *scene.mark);
  painter.restore();
}

}  // namespace kestrin
