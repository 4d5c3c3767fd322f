#pragma once
// The switching hub's detail view over its core (manager/dialogs/switch_detail.h); the health
// values past their warning levels are drawn in the warning colour.

#include <QDialog>

#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/detail_form.h"
#include "manager/dialogs/switch_detail.h"
#include "manager/manager_ui.h"

namespace kestrin {

struct Manager;

class SwitchDetailDialog : public QDialog {
 public:
  // Holds the manager's modal flag while it exists.
  SwitchDetailDialog(Manager& manager, const SwitchStatusRow& row, QWidget* owner);
  QWidget* Control(int id) const { return controls_.Widget(id); }

 private:
  ModalDialogScope modal_;
  DialogControls controls_;
};

// The runner of the dialog table: the hub whose switch number is `params.first`; nothing opens
// for a hub the switch status table no longer holds.
int RunSwitchDetails(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
