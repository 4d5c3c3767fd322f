#include "manager/qt/pictures.h"

#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <map>

#include "common/qt/draw.h"
#include "manager/command_ids.h"

namespace kestrin {
namespace {

// The pictures' few colours (0x00BBGGRR).
constexpr uint32_t kInk = 0x00402020;
constexpr uint32_t kPaper = 0x00FFFFFF;
constexpr uint32_t kBlue = 0x00C06020;
constexpr uint32_t kLightBlue = 0x00F0C890;
constexpr uint32_t kGreen = 0x0030A030;
constexpr uint32_t kRed = 0x002020D0;
constexpr uint32_t kYellow = 0x0030D0F0;
constexpr uint32_t kFolder = 0x0050C8F0;
constexpr uint32_t kGrey = 0x00909090;

QColor C(uint32_t colorRef) { return ColorFromColorRef(colorRef); }

// A crisp picture of the given size: the painter draws whole pixels, without smoothing.
template <class Paint>
QImage Picture(int width, int height, Paint paint) {
  QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  paint(painter);
  painter.end();
  return image;
}

void Box(QPainter& p, int x, int y, int w, int h, uint32_t fill, uint32_t frame = kInk) {
  p.fillRect(x, y, w, h, C(frame));
  p.fillRect(x + 1, y + 1, w - 2, h - 2, C(fill));
}

void Line(QPainter& p, int x1, int y1, int x2, int y2, uint32_t colour) {
  p.setPen(C(colour));
  p.drawLine(x1, y1, x2, y2);
}

void Plus(QPainter& p, int x, int y, uint32_t colour) {
  p.fillRect(x + 2, y, 2, 6, C(colour));
  p.fillRect(x, y + 2, 6, 2, C(colour));
}

void Check(QPainter& p, int x, int y, uint32_t colour) {
  for (int i = 0; i < 3; ++i) p.fillRect(x + i, y + 2 + i, 1, 2, C(colour));
  for (int i = 0; i < 5; ++i) p.fillRect(x + 3 + i, y + 3 - i, 1, 2, C(colour));
}

void Document(QPainter& p, int x, int y) {
  Box(p, x, y, 10, 13, kPaper);
  for (int row = 3; row <= 9; row += 2) Line(p, x + 2, y + row, x + 7, y + row, kGrey);
}

void Magnifier(QPainter& p, int x, int y, int size) {
  const int lens = size * 2 / 3;
  p.setPen(QPen(C(kInk), 1));
  p.setBrush(C(kLightBlue));
  p.drawEllipse(x, y, lens, lens);
  p.setPen(QPen(C(kInk), std::max(2, size / 7)));
  p.drawLine(x + lens - 1, y + lens - 1, x + size - 1, y + size - 1);
}

void Hub(QPainter& p, int x, int y) {
  Box(p, x, y, 14, 6, kLightBlue);
  for (int port = 0; port < 4; ++port) p.fillRect(x + 2 + 3 * port, y + 2, 2, 2, C(kInk));
}

void Triangle(QPainter& p, QRectF box, uint32_t colour) {
  QPainterPath path;
  path.moveTo(box.left(), box.top());
  path.lineTo(box.right(), box.center().y());
  path.lineTo(box.left(), box.bottom());
  path.closeSubpath();
  p.fillPath(path, C(colour));
}

void Gear(QPainter& p, QPointF centre, double radius, uint32_t colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(C(colour));
  for (int tooth = 0; tooth < 8; ++tooth) {
    const double angle = tooth * M_PI / 4;
    const QPointF at(centre.x() + std::cos(angle) * radius * 0.85,
                     centre.y() + std::sin(angle) * radius * 0.85);
    p.drawEllipse(at, radius * 0.25, radius * 0.25);
  }
  p.drawEllipse(centre, radius * 0.75, radius * 0.75);
  p.setBrush(C(kPaper));
  p.drawEllipse(centre, radius * 0.3, radius * 0.3);
}

void Arrows(QPainter& p, QRectF box, uint32_t colour, double width) {
  p.setPen(QPen(C(colour), width));
  p.setBrush(Qt::NoBrush);
  const QRectF ring = box.adjusted(width, width, -width, -width);
  p.drawArc(ring, 30 * 16, 150 * 16);
  p.drawArc(ring, 210 * 16, 150 * 16);
  const double head = width * 2;
  p.setBrush(C(colour));
  p.setPen(Qt::NoPen);
  const QPointF top(ring.center().x() + ring.width() / 2 * std::cos(M_PI / 6),
                    ring.center().y() - ring.height() / 2 * std::sin(M_PI / 6));
  p.drawPolygon(QPolygonF(
      {top + QPointF(-head, -head / 2), top + QPointF(head, -head / 2), top + QPointF(0, head)}));
  const QPointF bottom(ring.center().x() - ring.width() / 2 * std::cos(M_PI / 6),
                       ring.center().y() + ring.height() / 2 * std::sin(M_PI / 6));
  p.drawPolygon(QPolygonF({bottom + QPointF(-head, head / 2), bottom + QPointF(head, head / 2),
                           bottom + QPointF(0, -head)}));
}

void Question(QPainter& p, QRectF box, uint32_t colour) {
  p.setPen(Qt::NoPen);
  p.setBrush(C(colour));
  p.drawEllipse(box);
  QFont font;
  font.setPixelSize(static_cast<int>(box.height() * 0.8));
  font.setBold(true);
  p.setFont(font);
  p.setPen(C(kPaper));
  p.drawText(box, Qt::AlignCenter, QStringLiteral("?"));
}

QImage DrawMenuPicture(int id) {
  return Picture(kMenuPictureWidth, kMenuPictureHeight, [id](QPainter& p) {
    switch (id) {
      case 202:  // a new group: a folder and a plus
        Box(p, 0, 4, 12, 9, kFolder);
        p.fillRect(1, 2, 5, 3, C(kFolder));
        Plus(p, 10, 0, kGreen);
        break;
      case 263:  // a new hub: a hub and a plus
        Hub(p, 0, 6);
        Plus(p, 10, 0, kGreen);
        break;
      case 203:  // the white list: a sheet with a tick
        Document(p, 1, 1);
        Check(p, 7, 8, kGreen);
        break;
      case 204:  // keyword search
        Magnifier(p, 1, 1, 14);
        break;
      case 205:  // start the search: a hub and a green arrow
        Hub(p, 0, 8);
        Triangle(p, QRectF(8, 0, 7, 7), kGreen);
        break;
      case 206:  // edit: a pencil
        for (int i = 0; i < 10; ++i) p.fillRect(3 + i, 11 - i, 3, 2, C(kYellow));
        Line(p, 2, 13, 4, 13, kInk);
        Line(p, 2, 12, 2, 13, kInk);
        p.fillRect(12, 1, 3, 2, C(kRed));
        break;
      case 207:  // details: a sheet and a lens
        Document(p, 0, 0);
        Magnifier(p, 7, 6, 9);
        break;
      case 208:  // deletion: a bin
        Box(p, 3, 4, 10, 11, kLightBlue);
        p.fillRect(2, 2, 12, 2, C(kInk));
        p.fillRect(6, 0, 4, 2, C(kInk));
        for (int x = 5; x <= 10; x += 3) Line(p, x, 6, x, 12, kInk);
        break;
      case 209:  // regular: a green tick
        Check(p, 2, 3, kGreen);
        Check(p, 3, 3, kGreen);
        Check(p, 2, 4, kGreen);
        break;
      case 210:  // refresh: two green arrows
        p.setRenderHint(QPainter::Antialiasing, false);
        Arrows(p, QRectF(0, 0, 15, 15), kGreen, 2);
        break;
      case 211:  // search conditions: a gear
        Gear(p, QPointF(7.5, 7.5), 7, kBlue);
        break;
      case 212:  // warnings: a yellow triangle
        p.setPen(C(kInk));
        p.setBrush(C(kYellow));
        p.drawPolygon(QPolygon({QPoint(7, 0), QPoint(15, 14), QPoint(0, 14)}));
        p.fillRect(7, 4, 2, 6, C(kInk));
        p.fillRect(7, 11, 2, 2, C(kInk));
        break;
      case 213:  // help contents: a book
        Box(p, 1, 1, 13, 13, kBlue);
        p.fillRect(3, 3, 9, 2, C(kPaper));
        Line(p, 4, 1, 4, 13, kInk);
        break;
      case 214:  // about: an "i" in a circle
        p.setPen(C(kBlue));
        p.setBrush(C(kBlue));
        p.drawEllipse(0, 0, 14, 14);
        p.fillRect(6, 3, 3, 2, C(kPaper));
        p.fillRect(6, 6, 3, 6, C(kPaper));
        break;
      case 215:  // administrators: a person
        p.setPen(C(kInk));
        p.setBrush(C(kYellow));
        p.drawEllipse(4, 0, 7, 7);
        p.setBrush(C(kBlue));
        p.drawRect(2, 8, 11, 6);
        break;
      case 216:  // port map: a panel of ports
        Box(p, 0, 2, 16, 11, kLightBlue);
        for (int row = 0; row < 2; ++row) {
          for (int port = 0; port < 4; ++port) p.fillRect(2 + 3 * port, 4 + 4 * row, 2, 3, C(kInk));
        }
        break;
      case 217:  // disk health: a disk
        Box(p, 1, 3, 14, 10, kGrey);
        p.fillRect(3, 5, 6, 6, C(kPaper));
        p.fillRect(11, 10, 2, 1, C(kGreen));
        break;
      case 223:  // CSV export: a sheet with a grid
        Box(p, 1, 0, 13, 15, kPaper);
        for (int y = 4; y <= 12; y += 4) Line(p, 2, y, 12, y, kGreen);
        Line(p, 7, 1, 7, 13, kGreen);
        break;
      case 264:  // sort order: up and down arrows
        p.fillRect(3, 3, 2, 11, C(kBlue));
        p.fillRect(11, 1, 2, 11, C(kRed));
        for (int i = 0; i < 3; ++i) {
          Line(p, 4 - i - 1, 1 + i + 1, 4 + i, 1 + i + 1, kBlue);
          Line(p, 12 - i - 1, 13 - i - 1, 12 + i, 13 - i - 1, kRed);
        }
        break;
      default:
        break;
    }
  });
}

QImage DrawToolbarPicture(uint32_t command) {
  return Picture(24, 24, [command](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    switch (command) {
      case IDM_EXIT:  // a door with an arrow
        p.setPen(C(kInk));
        p.setBrush(C(kFolder));
        p.drawRect(3, 2, 11, 20);
        Triangle(p, QRectF(12, 7, 10, 10), kRed);
        break;
      case IDM_KEYWORD_SEARCH:
        Magnifier(p, 2, 2, 20);
        break;
      case IDM_START_SEARCH:
        Triangle(p, QRectF(5, 3, 16, 18), kGreen);
        break;
      case IDM_STOP_SEARCH:
        p.fillRect(5, 5, 14, 14, C(kRed));
        break;
      case IDM_REFRESH:
        Arrows(p, QRectF(2, 2, 20, 20), kGreen, 2.5);
        break;
      case IDM_SEARCH_CONDITIONS:
        Gear(p, QPointF(12, 12), 10, kBlue);
        break;
      case IDM_HELP_CONTENTS:
        Question(p, QRectF(2, 2, 20, 20), kBlue);
        break;
      default:
        break;
    }
  });
}

// A ring of eight dots; the dot of the frame is lit, the two before it fade.
QImage DrawLampFrame(int frame) {
  return Picture(kLampFrameSize, kLampFrameSize, [frame](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(Qt::NoPen);
    for (int dot = 0; dot < kLampFrames; ++dot) {
      const double angle = dot * 2 * M_PI / kLampFrames - M_PI / 2;
      const QPointF at(20 + 13 * std::cos(angle), 20 + 13 * std::sin(angle));
      const int age = (frame - dot + kLampFrames) % kLampFrames;
      QColor colour = age == 0   ? C(0x0000A0FF)
                      : age == 1 ? C(0x0040C0FF)
                      : age == 2 ? C(0x0090E0FF)
                                 : C(0x00D0D0D0);
      p.setBrush(colour);
      p.drawEllipse(at, 4, 4);
    }
  });
}

}  // namespace

// The caches hold images, not pixmaps: they outlive the application object.
QPixmap MenuPicture(int pictureId) {
  static std::map<int, QImage> pictures;
  auto found = pictures.find(pictureId);
  if (found == pictures.end()) {
    const bool known = (pictureId >= 202 && pictureId <= 217) || pictureId == 223 ||
                       pictureId == 263 || pictureId == 264;
    found = pictures.emplace(pictureId, known ? DrawMenuPicture(pictureId) : QImage()).first;
  }
  return QPixmap::fromImage(found->second);
}

QPixmap MenuPictureGreyed(int pictureId) {
  static std::map<int, QImage> pictures;
  auto found = pictures.find(pictureId);
  if (found == pictures.end()) {
    QImage image = MenuPicture(pictureId).toImage();
    if (!image.isNull()) {
      image = image.convertToFormat(QImage::Format_ARGB32);
      const QRgb grey = C(kGreyedPictureColour).rgb();
      for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
          if (qAlpha(line[x]) != 0) line[x] = grey;
        }
      }
    }
    found = pictures.emplace(pictureId, image).first;
  }
  return QPixmap::fromImage(found->second);
}

QPixmap ToolbarPicture(uint32_t command) {
  static std::map<uint32_t, QImage> pictures;
  auto found = pictures.find(command);
  if (found == pictures.end()) found = pictures.emplace(command, DrawToolbarPicture(command)).first;
  return QPixmap::fromImage(found->second);
}

QPixmap LampFrame(int frame) {
  static std::map<int, QImage> frames;
  frame = ((frame % kLampFrames) + kLampFrames) % kLampFrames;
  auto found = frames.find(frame);
  if (found == frames.end()) found = frames.emplace(frame, DrawLampFrame(frame)).first;
  return QPixmap::fromImage(found->second);
}

QPixmap EnginePresentPicture(bool present) {
  return QPixmap::fromImage(Picture(21, 18, [present](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(C(kInk));
    p.setBrush(C(present ? kGreen : kGrey));
    p.drawRoundedRect(QRectF(1.5, 2.5, 17, 13), 3, 3);
    if (present) Triangle(p, QRectF(7, 5, 7, 8), kPaper);
  }));
}

QPixmap EnginePausedPicture(bool paused) {
  return QPixmap::fromImage(Picture(paused ? 24 : 21, 18, [paused](QPainter& p) {
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(C(kInk));
    p.setBrush(C(paused ? kYellow : kPaper));
    p.drawRoundedRect(QRectF(1.5, 2.5, paused ? 20 : 17, 13), 3, 3);
    if (paused) {
      p.fillRect(8, 5, 3, 8, C(kInk));
      p.fillRect(13, 5, 3, 8, C(kInk));
    }
  }));
}

QPixmap SitePicture() {
  return QPixmap::fromImage(Picture(16, 16, [](QPainter& p) {
    Box(p, 1, 2, 14, 10, kLightBlue);
    p.fillRect(6, 12, 4, 2, C(kInk));
    p.fillRect(3, 14, 10, 1, C(kInk));
  }));
}

}  // namespace kestrin
