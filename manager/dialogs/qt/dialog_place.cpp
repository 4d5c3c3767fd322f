#include "manager/dialogs/qt/dialog_place.h"

#include <QPoint>
#include <QWidget>

namespace kestrin {

void DialogPlace(QWidget& dialog, const QWidget* owner, int topFromOwnerClient) {
  if (owner == nullptr) return;
  if (!dialog.testAttribute(Qt::WA_Resized)) dialog.adjustSize();
  const QPoint origin = owner->mapToGlobal(QPoint(0, 0));
  const int left = origin.x() + (owner->width() - dialog.width()) / 2;
  dialog.move(left, origin.y() + topFromOwnerClient);
}

}  // namespace kestrin
