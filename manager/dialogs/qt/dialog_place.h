#pragma once
// Where the manager's dialogs open: centred horizontally on their owner (the main window, or the
// dialog that opened them), their top a given distance below the top of the owner's client area
// (negative: above it). The dialog keeps its size (widened, when needed, so that its title fits its
// title bar: manager/dialogs/qt/dialog_frame.h), and its frame always lies within the available
// area of the owner's screen: a dialog that would reach past an edge is moved back inside, so that
// a main window near the top or the bottom of the screen never puts a dialog's title bar out of
// reach.

#include <QPoint>
#include <QRect>

class QWidget;

namespace kestrin {

// Most dialogs open 100 pixels below the owner's client top; the detail views 50 pixels above.
inline constexpr int kDialogTopBelowOwner = 100;
inline constexpr int kDetailDialogTopAboveOwner = -50;

// Moves `dialog` (sized already, or sized here from its layout) over `owner`, `shiftLeft` pixels
// left of the centred place; without an owner the dialog stays where the window system puts it.
void DialogPlace(QWidget& dialog, const QWidget* owner, int topFromOwnerClient, int shiftLeft = 0);

// The top-left corner of a dialog's frame whose wished place is `frame`, moved so that the frame
// lies within `available`; a frame larger than the area keeps its top-left corner in it.
QPoint DialogPlaceWithin(const QRect& frame, const QRect& available);

}  // namespace kestrin
