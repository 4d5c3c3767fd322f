#include "manager/qt/engine_icons.h"

#include <QPainter>

#include "manager/engine_link_state.h"
#include "manager/qt/pictures.h"

namespace kestrin {

EngineIcons::EngineIcons(QWidget* parent) : QWidget(parent) {}

void EngineIcons::SetStatus(uint32_t engineStatus) {
  status_ = engineStatus;
  update();
}

void EngineIcons::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), QColor(240, 240, 240));
  painter.drawPixmap(0, 0, EnginePresentPicture((status_ & kEnginePresent) != 0));
  painter.drawPixmap(21, 0, EnginePausedPicture((status_ & kEnginePaused) != 0));
}

}  // namespace kestrin
