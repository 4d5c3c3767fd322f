#include "manager/dialogs/qt/dialog_place.h"

#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "manager/dialogs/qt/dialog_frame.h"

namespace kestrin {
namespace {

// The frame the window system puts around a top-level window: the dialog's own once it was shown,
// before that the one around the owner's window (the dialog's title bar is the same).
QMargins FrameMargins(const QWidget& dialog, const QWidget& owner) {
  auto marginsOf = [](const QWidget& window) {
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    return QMargins(client.left() - frame.left(), client.top() - frame.top(),
                    frame.right() - client.right(), frame.bottom() - client.bottom());
  };
  const QMargins own = marginsOf(dialog);
  return own.isNull() ? marginsOf(*owner.window()) : own;
}

}  // namespace

QPoint DialogPlaceWithin(const QRect& frame, const QRect& available) {
  const int left = std::min(frame.left(), available.left() + available.width() - frame.width());
  const int top = std::min(frame.top(), available.top() + available.height() - frame.height());
  return {std::max(left, available.left()), std::max(top, available.top())};
}

void DialogPlace(QWidget& dialog, const QWidget* owner, int topFromOwnerClient, int shiftLeft) {
  if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
  // A dialog of few controls would get its title cut by its title bar.
  DialogTitleFit(dialog);
  if (owner == nullptr) return;
  const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
  // A top-level window is placed by its frame's corner.
  QPoint place(origin.x() + (owner->width() - dialog.width()) / 2 - shiftLeft,
               origin.y() + topFromOwnerClient);
  if (const QScreen* screen = owner->screen()) {
    const QSize frame = dialog.size().grownBy(FrameMargins(dialog, *owner));
    place = DialogPlaceWithin(QRect(place, frame), screen->availableGeometry());
  }
  dialog.move(place);
}

}  // namespace kestrin
