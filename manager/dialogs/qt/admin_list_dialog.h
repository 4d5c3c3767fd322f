#pragma once
// The administrator list over its core (manager/dialogs/admin_list.h): a grid of the devices with
// their administrator names, "更新" to save and "戻る" to leave. Opened for the selected hub the
// names are edited in place (a name too long is refused after its editor closed); opened from the
// search history the list is read-only and cannot be saved.

#include <QDialog>

#include "manager/dialogs/admin_list.h"
#include "manager/manager_ui.h"

class QPushButton;
class QTableWidget;

namespace kestrin {

struct Manager;

class AdminListDialog : public QDialog {
 public:
  AdminListDialog(Manager& manager, ManagerUi& ui, QWidget* owner, const DialogParams& params);

  QTableWidget* Table() const { return table_; }
  QPushButton* SaveButton() const { return save_; }
  // An edited administrator name of a row: taken when it fits, else the row keeps its name and
  // the refusal is shown once the editor has closed.
  void NameEdited(int row, const QString& text);
  // The save button's work: writes the changed names and ends with kDialogOk when any changed,
  // else kDialogCancelled.
  void Save();

 private:
  Manager& manager_;
  ManagerUi& ui_;
  AdminList list_;
  QTableWidget* table_ = nullptr;
  QPushButton* save_ = nullptr;
};

// The dialog table's runner: params as DialogId::kDeviceAdmins says.
int RunDeviceAdmins(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
