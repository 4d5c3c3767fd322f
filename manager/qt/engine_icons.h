#pragma once
// The engine's status pictures beside the site combo: whether the engine runs, and whether it is
// in standby, from EngineStatus.

#include <QWidget>
#include <cstdint>

namespace kestrin {

class EngineIcons : public QWidget {
 public:
  explicit EngineIcons(QWidget* parent);

  void SetStatus(uint32_t engineStatus);
  uint32_t Status() const { return status_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  uint32_t status_ = 0;
};

}  // namespace kestrin
