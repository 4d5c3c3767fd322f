#pragma once
// Dialog units: the dialogs' templates give their sizes and their controls' rectangles in units of
// the dialog font, a quarter of its average character width across and an eighth of its height
// down, so that a template keeps its proportions whatever font and screen it meets.

#include <QFont>
#include <QRect>

namespace kestrin {

// The base units of a dialog font in pixels: its average character width (that of the 52 Latin
// letters, halved and rounded) and its height.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};
DialogBaseUnits DialogBaseUnitsOf(const QFont& font);

// Dialog units to pixels, rounded to the nearest pixel (halves away from zero). A rectangle's four
// edges are converted one by one.
int DialogUnitsAcross(const DialogBaseUnits& base, int units);
int DialogUnitsDown(const DialogBaseUnits& base, int units);
QRect DialogRectToPixels(const DialogBaseUnits& base, int x, int y, int width, int height);

}  // namespace kestrin
