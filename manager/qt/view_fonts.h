#pragma once
// The fonts of the views and dialogs, made once from the core's font table
// (manager/window/window_placement.h) with the Japanese faces of fonts-noto-cjk.

#include <QFont>

#include "manager/window/window_placement.h"

namespace kestrin {

// A font of the table: a negative height is the characters' height in pixels, a positive one
// the height of the whole character cell, which the largest size that fits gives.
QFont ViewFont(const ViewFontSpec& spec);

struct ViewFonts {
  QFont fixed;      // lists of addresses and codes
  QFont interface;  // the panes' texts
  QFont bold;       // titles
};
ViewFonts MakeViewFonts();

// The dialogs' font: kDialogFont's face at its height in points (not a cell height, as a view
// font's positive height is).
QFont DialogFont();

// The application's font: the interface face in the platform's default size.
QFont ApplicationFont();

}  // namespace kestrin
