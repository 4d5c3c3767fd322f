#pragma once
// The device detail view and the view of a detected server service, over their core
// (manager/dialogs/device_detail.h). The device view keeps its own copy of the device's row, so
// that a refresh of the tables while it is open changes nothing under it.

#include <QDialog>
#include <span>

#include "manager/dialogs/device_detail.h"
#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/detail_form.h"
#include "manager/manager_ui.h"

class QComboBox;
class QLabel;
class QPushButton;

namespace kestrin {

struct Manager;

// The rows the device and the printer/UPS views share; a row's label id is its value's id - 27.
std::span<const DetailRow> DeviceDetailRows();

class DeviceDetailDialog : public QDialog {
 public:
  // Holds the manager's modal flag while it exists.
  DeviceDetailDialog(Manager& manager, const LinkedDeviceRow& row, QWidget* owner);

  // A control by its id (a value, a label, a list or the service button), or null.
  QWidget* Control(int id) const { return controls_.Widget(id); }
  QComboBox* List(int id) const;
  QPushButton* ServiceButton() const { return serviceButton_; }

  // The service button's first half: the choice the selected detected service names, kept in
  // the view's row and in the device's row of the tables when it is still there.
  uint8_t ServiceChoose();

 private:
  void ServiceShow();

  ModalDialogScope modal_;
  Manager& manager_;
  LinkedDeviceRow row_;
  DialogControls controls_;
  QPushButton* serviceButton_ = nullptr;
};

class ServiceDetailDialog : public QDialog {
 public:
  // Owned by the device view, placed over `placeOver` (the main window, as the device view is).
  ServiceDetailDialog(const ControlTexts& texts, QWidget* owner, const QWidget* placeOver);
  QWidget* Control(int id) const { return controls_.Widget(id); }

 private:
  DialogControls controls_;
};

// The runners of the dialog table: the selected device (or printer/UPS) of the linked-device view,
// whose id is `params.first` (LinkedDeviceChosen); nothing opens for a device the view no longer
// holds.
int RunDeviceDetails(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
