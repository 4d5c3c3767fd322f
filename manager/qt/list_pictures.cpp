#include "manager/qt/list_pictures.h"

#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <map>

#include "common/qt/draw.h"
#include "manager/views/device_icons.h"

namespace kestrin {
namespace {

constexpr uint32_t kInk = 0x00404040;
constexpr uint32_t kScreen = 0x00F0D8B0;
constexpr uint32_t kGreen = 0x0030B030;
constexpr uint32_t kRed = 0x002020D0;
constexpr uint32_t kYellow = 0x0020D0F0;
constexpr uint32_t kGrey = 0x00A0A0A0;
constexpr uint32_t kBlue = 0x00C07030;
constexpr uint32_t kWhite = 0x00FFFFFF;

QColor C(uint32_t colorRef) { return ColorFromColorRef(colorRef); }

// A computer: a screen on a stand, its face in `face`.
void Computer(QPainter& p, uint32_t face) {
  p.setPen(C(kInk));
  p.setBrush(C(kScreen));
  p.drawRect(1, 1, 13, 10);
  p.fillRect(3, 3, 10, 7, C(face));
  p.fillRect(6, 12, 4, 2, C(kInk));
  p.fillRect(3, 14, 10, 1, C(kInk));
}

// The four panes of a window logo in a computer's screen.
void Panes(QPainter& p, uint32_t tint) {
  p.fillRect(4, 4, 4, 2, C(kRed));
  p.fillRect(9, 4, 3, 2, C(kGreen));
  p.fillRect(4, 7, 4, 2, C(kBlue));
  p.fillRect(9, 7, 3, 2, C(tint));
}

void Letter(QPainter& p, const QString& text, uint32_t colour, int size = 7) {
  QFont font = p.font();
  font.setPixelSize(size);
  font.setBold(true);
  p.setFont(font);
  p.setPen(C(colour));
  p.drawText(QRect(3, 3, 10, 7), Qt::AlignCenter, text);
}

// A state mark: a filled circle, with a small letter for the watched devices.
void StateDot(QPainter& p, uint32_t colour, const QString& mark) {
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(C(kInk));
  p.setBrush(C(colour));
  p.drawEllipse(2, 2, 12, 12);
  if (mark.isEmpty()) return;
  QFont font = p.font();
  font.setPixelSize(8);
  font.setBold(true);
  p.setFont(font);
  p.setPen(C(kWhite));
  p.drawText(QRect(2, 2, 12, 12), Qt::AlignCenter, mark);
}

// The colour of a device's state by the last digit group of its icon id (the status column of
// the state icon table: none, alive, not alive, not seen, hub silent).
uint32_t StatusColour(int status) {
  switch (status) {
    case 1:
      return kGreen;
    case 2:
      return kRed;
    case 3:
      return kYellow;
    case 4:
      return kBlue;
    default:
      return kGrey;
  }
}

// The state icons of watched devices, 186..213: the five columns of each watch kind.
struct WatchedState {
  int icon;
  int status;
  const char* mark;
};
constexpr WatchedState kWatched[] = {
    {186, 0, "S"}, {202, 1, "S"}, {190, 2, "S"}, {206, 3, "S"}, {210, 4, "S"},
    {188, 0, "R"}, {204, 1, "R"}, {195, 2, "R"}, {208, 3, "R"}, {212, 4, "R"},
    {187, 0, "E"}, {203, 1, "E"}, {194, 2, "E"}, {207, 3, "E"}, {211, 4, "E"},
    {189, 0, "X"}, {205, 1, "X"}, {193, 2, "X"}, {209, 3, "X"}, {213, 4, "X"},
};

void Paint(QPainter& p, int id) {
  if (id >= 133 && id <= 150) {  // Windows versions: the tint tells them apart
    Computer(p, kWhite);
    Panes(p, static_cast<uint32_t>(0x00202020 + (id - 133) * 0x000A0C08));
    return;
  }
  if (id >= 151 && id <= 155) {  // UNIX variants
    Computer(p, 0x00202020);
    Letter(p, id == 151 ? QStringLiteral("L") : QStringLiteral("U"), kYellow);
    return;
  }
  for (const WatchedState& state : kWatched) {
    if (state.icon == id) {
      StateDot(p, StatusColour(state.status), QString::fromLatin1(state.mark));
      return;
    }
  }
  switch (id) {
    case 131:  // not classified
      Computer(p, kGrey);
      Letter(p, QStringLiteral("?"), kWhite);
      return;
    case 132:  // Mac
      Computer(p, 0x00E0E0E0);
      Letter(p, QStringLiteral("M"), kInk);
      return;
    case 156:
    case 157:  // host computers
      p.setPen(C(kInk));
      p.setBrush(C(0x00C0C0C0));
      p.drawRect(4, 1, 8, 14);
      for (int y = 3; y < 12; y += 3) p.fillRect(6, y, 4, 1, C(kInk));
      return;
    case 160:  // network hardware: a box with ports
      p.setPen(C(kInk));
      p.setBrush(C(0x00D0A060));
      p.drawRect(0, 5, 15, 6);
      for (int x = 2; x < 14; x += 3) p.fillRect(x, 7, 2, 2, C(kInk));
      return;
    case 162:  // printer
      p.setPen(C(kInk));
      p.setBrush(C(kWhite));
      p.drawRect(4, 1, 8, 5);
      p.setBrush(C(0x00C0C0C0));
      p.drawRect(1, 6, 14, 6);
      p.setBrush(C(kWhite));
      p.drawRect(4, 10, 8, 4);
      return;
    case 163:  // UPS: a battery
      p.setPen(C(kInk));
      p.setBrush(C(kGreen));
      p.drawRect(1, 4, 13, 8);
      p.fillRect(14, 6, 2, 4, C(kInk));
      return;
    case 181:  // never searched
      StateDot(p, kGrey, QString());
      return;
    case 182:  // new devices, not white-listed: a red flag
      p.fillRect(3, 1, 1, 14, C(kInk));
      p.fillRect(4, 2, 9, 6, C(kRed));
      return;
    case 183:  // white-listed: a tick
      p.setPen(QPen(C(kGreen), 2));
      p.drawLine(2, 8, 6, 12);
      p.drawLine(6, 12, 14, 3);
      return;
    case 185:  // no new device: a plain sheet
      p.setPen(C(kInk));
      p.setBrush(C(kWhite));
      p.drawRect(3, 1, 10, 13);
      for (int y = 4; y < 12; y += 3) p.fillRect(5, y, 6, 1, C(kGrey));
      return;
    case 214:  // never searched
      StateDot(p, kGrey, QString());
      return;
    case 215:  // answered
      StateDot(p, kGreen, QString());
      return;
    case 216:  // did not answer
      StateDot(p, kRed, QString());
      return;
    case 217:
      StateDot(p, kYellow, QString());
      return;
    case 218:
      StateDot(p, kBlue, QString());
      return;
    case 219:  // the hub itself or an excluded device
      p.setPen(QPen(C(kGrey), 2));
      p.drawLine(3, 3, 13, 13);
      p.drawLine(13, 3, 3, 13);
      return;
    case 220: {  // answered with an alert: a warning triangle
      p.setRenderHint(QPainter::Antialiasing);
      p.setPen(C(kInk));
      p.setBrush(C(kYellow));
      const QPoint triangle[] = {{8, 1}, {15, 14}, {1, 14}};
      p.drawPolygon(triangle, 3);
      p.fillRect(7, 5, 2, 5, C(kInk));
      p.fillRect(7, 11, 2, 2, C(kInk));
      return;
    }
    default:
      Computer(p, kGrey);
      return;
  }
}

}  // namespace

QIcon ListIcon(int iconId) {
  if (iconId < kFirstIconId || iconId > kLastIconId) return QIcon();
  static std::map<int, QIcon> made;
  auto it = made.find(iconId);
  if (it != made.end()) return it->second;
  QImage image(kListPictureSize, kListPictureSize, QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter painter(&image);
  Paint(painter, iconId);
  painter.end();
  return made.emplace(iconId, QIcon(QPixmap::fromImage(image))).first->second;
}

}  // namespace kestrin
