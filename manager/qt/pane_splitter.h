#pragma once
// The splitters between the panes. A drag shows a bar and moves the panes when it ends; it stops
// where the panes' minimum sizes put the frame's limits (manager/window/frame_layout.h). A clicked
// handle takes the keyboard: the arrow keys move it by 2 pixels, Enter and Esc hand the keyboard
// back.

#include <QSplitter>
#include <QSplitterHandle>
#include <functional>

namespace kestrin {

class PaneSplitterHandle : public QSplitterHandle {
 public:
  PaneSplitterHandle(Qt::Orientation orientation, QSplitter* parent);

  static constexpr int kKeyStep = 2;

  // Called when Enter or Esc ends the keyboard move.
  std::function<void()> onDone;

 protected:
  void keyPressEvent(QKeyEvent* event) override;
};

class PaneSplitter : public QSplitter {
 public:
  PaneSplitter(Qt::Orientation orientation, QWidget* parent);

  PaneSplitterHandle* Handle() const;
  // Places the handle at `position` (the first pane's size), within the limits.
  void MoveHandle(int position);
  int HandlePosition() const;

  std::function<void()> onKeyboardDone;

 protected:
  QSplitterHandle* createHandle() override;
};

}  // namespace kestrin
