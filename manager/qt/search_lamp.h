#pragma once
// The search lamp beside the date bar: eight frames of 40 x 40 that turn every 200 ms while a
// search runs, and frame 0 while none does.

#include <QBasicTimer>
#include <QWidget>

namespace kestrin {

class SearchLamp : public QWidget {
 public:
  explicit SearchLamp(QWidget* parent);

  // Starts the animation from frame 0, unless it runs already.
  void Start();
  // Stops it and shows frame 0.
  void Stop();

  bool Running() const { return timer_.isActive(); }
  int Frame() const { return frame_; }

  static constexpr int kTickMs = 200;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void timerEvent(QTimerEvent* event) override;

 private:
  QBasicTimer timer_;
  int frame_ = 0;
};

}  // namespace kestrin
