#include "manager/qt/pane_splitter.h"

#include <QKeyEvent>

#include "manager/window/frame_layout.h"

namespace kestrin {

PaneSplitterHandle::PaneSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
    : QSplitterHandle(orientation, parent) {
  setFocusPolicy(Qt::ClickFocus);
}

void PaneSplitterHandle::keyPressEvent(QKeyEvent* event) {
  const bool horizontal = orientation() == Qt::Horizontal;
  const int position = horizontal ? x() : y();
  int delta = 0;
  switch (event->key()) {
    case Qt::Key_Left:
      delta = horizontal ? -kKeyStep : 0;
      break;
    case Qt::Key_Right:
      delta = horizontal ? kKeyStep : 0;
      break;
    case Qt::Key_Up:
      delta = horizontal ? 0 : -kKeyStep;
      break;
    case Qt::Key_Down:
      delta = horizontal ? 0 : kKeyStep;
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
      clearFocus();
      if (onDone) onDone();
      return;
    default:
      QSplitterHandle::keyPressEvent(event);
      return;
  }
  if (delta != 0) moveSplitter(closestLegalPosition(position + delta));
}

PaneSplitter::PaneSplitter(Qt::Orientation orientation, QWidget* parent)
    : QSplitter(orientation, parent) {
  setHandleWidth(kSplitterWidth);
  setOpaqueResize(false);
  setChildrenCollapsible(false);
}

QSplitterHandle* PaneSplitter::createHandle() {
  auto* handle = new PaneSplitterHandle(orientation(), this);
  handle->onDone = [this] {
    if (onKeyboardDone) onKeyboardDone();
  };
  return handle;
}

PaneSplitterHandle* PaneSplitter::Handle() const {
  return count() > 1 ? static_cast<PaneSplitterHandle*>(handle(1)) : nullptr;
}

int PaneSplitter::HandlePosition() const {
  const QList<int> sizes = this->sizes();
  return sizes.isEmpty() ? 0 : sizes.first();
}

void PaneSplitter::MoveHandle(int position) {
  if (count() < 2) return;
  moveSplitter(closestLegalPosition(position, 1), 1);
}

}  // namespace kestrin
