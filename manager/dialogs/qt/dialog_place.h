#pragma once
// Where the manager's dialogs open: centred horizontally on their owner (the main window, or the
// dialog that opened them), their top a given distance below the top of the owner's client area
// (negative: above it). The dialog keeps its size.

class QWidget;

namespace kestrin {

// Most dialogs open 100 pixels below the owner's client top; the detail views 50 pixels above.
inline constexpr int kDialogTopBelowOwner = 100;
inline constexpr int kDetailDialogTopAboveOwner = -50;

// Moves `dialog` (sized already, or sized here from its layout) over `owner`; without an owner
// the dialog stays where the window system puts it.
void DialogPlace(QWidget& dialog, const QWidget* owner, int topFromOwnerClient);

}  // namespace kestrin
