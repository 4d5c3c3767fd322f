#pragma once
// The new-group and rename-group dialogs over their core (manager/dialogs/group_dialogs.h): one
// name field, "登録(&O)" and "中止(&C)". A refused name is shown in a message box and the dialog
// stays open.

#include <QDialog>
#include <cstdint>

#include "manager/dialogs/group_dialogs.h"
#include "manager/manager_ui.h"

class QLineEdit;
class QPushButton;

namespace kestrin {

struct Manager;

class GroupNameDialog : public QDialog {
 public:
  // `rename`: the group with `groupId` gets a new name; otherwise a group is registered.
  GroupNameDialog(Manager& manager, ManagerUi& ui, QWidget* owner, bool rename, uint16_t groupId);

  QLineEdit* NameEdit() const { return name_; }
  QPushButton* OkButton() const { return ok_; }
  // The OK button's work: applies the name, ends with kDialogOk or shows the refusal.
  void Apply();

 private:
  Manager& manager_;
  ManagerUi& ui_;
  bool rename_;
  uint16_t groupId_;
  QLineEdit* name_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// The dialog table's runners: the new group (no parameters) and the rename (first: group id).
int RunNewGroup(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);
int RunRenameGroup(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
