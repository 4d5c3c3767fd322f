#pragma once
// The progress dialog's moving bar: paints the core's ProgressBarModel and drives it from a timer
// of its interval while the widget is enabled; disabling it stops and resets the sweep.

#include <QTimer>
#include <QWidget>

#include "manager/link/progress_bar.h"

namespace kestrin {

class ProgressBarWidget : public QWidget {
 public:
  explicit ProgressBarWidget(QWidget* parent = nullptr);

  void SetInterval(int ms);
  void SetBlocks(int blocks);
  void SetStep(int pixels);
  const ProgressBarModel& Model() const { return model_; }

  QSize sizeHint() const override { return {260, 20}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Follow();  // runs the timer while enabled

  ProgressBarModel model_;
  QTimer timer_;
};

}  // namespace kestrin
