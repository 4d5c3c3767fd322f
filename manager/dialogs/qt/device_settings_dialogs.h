#pragma once
// The device settings dialog and the three it opens: the server scan, the resource warnings and
// the mail text of a block. The three work on the device dialog's working copy; only the device
// dialog's confirmation writes the files.

#include <QDialog>

#include "manager/dialogs/device_settings.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/manager_ui.h"

namespace kestrin {

struct Manager;

class DeviceSettingsDialog : public QDialog {
 public:
  DeviceSettingsDialog(Manager& manager, ManagerUi& ui, QWidget* owner, uint32_t deviceKey);
  // False when the linked-device view no longer holds the device.
  bool Opened() const { return opened_; }
  DialogControls& Controls() { return controls_; }
  DeviceSettingsForm& Form() { return form_; }
  bool Confirm();

 private:
  void BoxClicked(int control);
  void Refresh();
  void OpenServerScan();
  void OpenResourceWarnings();

  Manager& manager_;
  ManagerUi& ui_;
  QWidget* owner_;
  bool opened_ = false;
  DeviceSettingsForm form_;
  DialogControls controls_;
};

class ServerScanDialog : public QDialog {
 public:
  ServerScanDialog(ManagerUi& ui, QWidget* parent, QWidget* owner, DeviceSettingsForm& form);
  DialogControls& Controls() { return controls_; }
  bool Confirm();

 private:
  void Refresh();

  ManagerUi& ui_;
  QWidget* owner_;
  DeviceSettingsForm& form_;
  DialogControls controls_;
};

class ResourceWarningDialog : public QDialog {
 public:
  ResourceWarningDialog(Manager& manager, ManagerUi& ui, QWidget* parent, QWidget* owner,
                        DeviceSettingsForm& form);
  DialogControls& Controls() { return controls_; }
  bool Confirm();

 private:
  void Refresh();

  ManagerUi& ui_;
  QWidget* owner_;
  DeviceSettingsForm& form_;
  DialogControls controls_;
};

class MailTextDialog : public QDialog {
 public:
  MailTextDialog(QWidget* parent, DeviceSettingsForm& form, int block);
  DialogControls& Controls() { return controls_; }
  void Confirm();

 private:
  DeviceSettingsForm& form_;
  int block_;
  DialogControls controls_;
};

// Runs a dialog opened from another one, placed over the main window.
int RunSubDialog(QDialog& dialog, QWidget* owner);

// The runner of the dialog table: `params.first` is the device key.
int RunDeviceSettings(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
