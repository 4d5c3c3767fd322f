#pragma once
// The printer and UPS detail view over its core (manager/dialogs/printer_ups_detail.h): the rows
// every device view shows, the counter block of two rows (previous, current, change) and the
// three state values with their status lines. The UPS form has no change column.

#include <QDialog>
#include <set>

#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/printer_ups_detail.h"
#include "manager/dialogs/qt/detail_form.h"
#include "manager/manager_ui.h"

namespace kestrin {

struct Manager;

class PrinterUpsDetailDialog : public QDialog {
 public:
  // Holds the manager's modal flag while it exists.
  PrinterUpsDetailDialog(Manager& manager, const LinkedDeviceRow& row, QWidget* owner);

  // A control by its id, or null (also for the controls the UPS form removes).
  QWidget* Control(int id) const { return removed_.contains(id) ? nullptr : controls_.Widget(id); }

 private:
  ModalDialogScope modal_;
  DialogControls controls_;
  std::set<int> removed_;
};

int RunPrinterDetails(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
