#include "manager/qt/view_fonts.h"

#include <QApplication>
#include <QFontMetrics>

namespace kestrin {

QFont ViewFont(const ViewFontSpec& spec) {
  QFont font(QString::fromLatin1(spec.family));
  font.setWeight(spec.weight >= 700 ? QFont::Bold : QFont::Normal);
  font.setStyleHint(QFont::AnyStyle, QFont::PreferAntialias);
  if (spec.height < 0) {
    font.setPixelSize(-spec.height);
    return font;
  }
  int pixels = spec.height;
  font.setPixelSize(pixels);
  while (pixels > 1 && QFontMetrics(font).height() > spec.height) font.setPixelSize(--pixels);
  return font;
}

ViewFonts MakeViewFonts() {
  return {ViewFont(kViewFontFixed), ViewFont(kViewFontInterface), ViewFont(kViewFontBold)};
}

QFont DialogFont() {
  QFont font(QString::fromLatin1(kDialogFont.family));
  font.setWeight(kDialogFont.weight >= 700 ? QFont::Bold : QFont::Normal);
  font.setPointSize(kDialogFont.height);
  return font;
}

QFont ApplicationFont() {
  QFont font = QApplication::font();
  font.setFamilies({QString::fromLatin1(kViewFontInterface.family), font.family()});
  return font;
}

}  // namespace kestrin
