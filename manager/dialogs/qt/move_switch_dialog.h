#pragma once
// The move-hub dialog over its core (manager/dialogs/move_switch.h): the hub's group shown fixed,
// the destination chosen among the other groups with room, "移動(&M)" and "中止(&C)".

#include <QDialog>
#include <cstdint>

#include "manager/dialogs/move_switch.h"
#include "manager/manager_ui.h"

class QComboBox;

namespace kestrin {

struct Manager;

class MoveSwitchDialog : public QDialog {
 public:
  MoveSwitchDialog(Manager& manager, QWidget* owner, uint16_t switchId, MoveSwitchForm form);

  QComboBox* Source() const { return source_; }
  QComboBox* Destination() const { return destination_; }
  // The OK button's work: moves the hub and accepts; without a destination nothing happens.
  void Apply();

  uint16_t sourceGroupId = 0;
  uint16_t destinationGroupId = 0;

 private:
  Manager& manager_;
  uint16_t switchId_;
  MoveSwitchForm form_;
  QComboBox* source_ = nullptr;
  QComboBox* destination_ = nullptr;
};

// The dialog table's runner: second holds the hub's id; on OK first receives the source group's
// id and third the destination's.
int RunMoveSwitch(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
