#include "manager/qt/search_lamp.h"

#include <QPainter>
#include <QTimerEvent>

#include "manager/qt/pictures.h"

namespace kestrin {

SearchLamp::SearchLamp(QWidget* parent) : QWidget(parent) {}

void SearchLamp::Start() {
  if (timer_.isActive()) return;
  frame_ = 0;
  timer_.start(kTickMs, this);
  update();
}

void SearchLamp::Stop() {
  timer_.stop();
  frame_ = 0;
  update();
}

void SearchLamp::timerEvent(QTimerEvent* event) {
  if (event->timerId() != timer_.timerId()) return QWidget::timerEvent(event);
  frame_ = (frame_ + 1) % kLampFrames;
  update();
}

void SearchLamp::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawPixmap(0, 0, LampFrame(frame_));
}

}  // namespace kestrin
