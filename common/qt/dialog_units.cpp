#include "common/qt/dialog_units.h"

#include <QFontMetrics>
#include <cstdlib>

namespace kestrin {
namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int ScaleRounded(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  const long long half = c / 2;
  const long long magnitude = (std::llabs(product) + half) / c;
  return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

}  // namespace

DialogBaseUnits DialogBaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  return {(letters / 26 + 1) / 2, metrics.height()};
}

int DialogUnitsAcross(const DialogBaseUnits& base, int units) {
  return ScaleRounded(units, base.x, 4);
}

int DialogUnitsDown(const DialogBaseUnits& base, int units) {
  return ScaleRounded(units, base.y, 8);
}

QRect DialogRectToPixels(const DialogBaseUnits& base, int x, int y, int width, int height) {
  // Each edge is converted on its own, so that neighbouring controls meet without a gap.
  const int left = DialogUnitsAcross(base, x);
  const int top = DialogUnitsDown(base, y);
  return QRect(left, top, DialogUnitsAcross(base, x + width) - left,
               DialogUnitsDown(base, y + height) - top);
}

}  // namespace kestrin
