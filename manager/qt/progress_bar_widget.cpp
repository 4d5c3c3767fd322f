#include "manager/qt/progress_bar_widget.h"

#include <qdrawutil.h>

#include <QEvent>
#include <QLinearGradient>
#include <QPainter>

namespace kestrin {

ProgressBarWidget::ProgressBarWidget(QWidget* parent) : QWidget(parent) {
  connect(&timer_, &QTimer::timeout, this, [this] {
    model_.Tick(width());
    update();
  });
  Follow();
}

void ProgressBarWidget::SetInterval(int ms) {
  model_.SetInterval(ms);
  timer_.stop();
  Follow();
}

void ProgressBarWidget::SetBlocks(int blocks) { model_.SetBlocks(blocks, height()); }

void ProgressBarWidget::SetStep(int pixels) { model_.SetStep(pixels); }

void ProgressBarWidget::Follow() {
  if (isEnabled()) {
    if (!timer_.isActive()) timer_.start(model_.Interval());
  } else {
    timer_.stop();
    model_.Reset();
  }
  update();
}

void ProgressBarWidget::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) Follow();
  QWidget::changeEvent(event);
}

void ProgressBarWidget::resizeEvent(QResizeEvent* event) {
  model_.SetBlocks(model_.Blocks(), height());
  QWidget::resizeEvent(event);
}

void ProgressBarWidget::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const QRect client = rect();
  // Grey from C0 at the top to F0 at the bottom, inside a sunken edge.
  QLinearGradient background(0, client.top(), 0, client.bottom());
  background.setColorAt(0, QColor(0xC0, 0xC0, 0xC0));
  background.setColorAt(1, QColor(0xF0, 0xF0, 0xF0));
  painter.fillRect(client, background);
  qDrawShadePanel(&painter, client, palette(), /*sunken=*/true, 1);
  const ProgressBarModel::Span span = model_.Bar(client.width());
  if (span.right <= span.left) return;
  const QRect bar(span.left, client.top() + 2, span.right - span.left, client.height() - 4);
  QLinearGradient fill(0, bar.top(), 0, bar.bottom());
  fill.setColorAt(0, QColor(204, 236, 255));
  fill.setColorAt(1, QColor(33, 67, 169));
  painter.fillRect(bar, fill);
}

}  // namespace kestrin
