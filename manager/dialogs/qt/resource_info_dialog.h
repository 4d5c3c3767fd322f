#pragma once
// The host-resource view over its core (manager/dialogs/resource_info.h): the sample's values,
// the loads of up to 32 processors, and a bar per disk drawn on a white ground (green the whole
// disk, blue its used part, a black frame and the disk's line of text).

#include <QDialog>
#include <QWidget>
#include <vector>

#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/detail_form.h"
#include "manager/dialogs/resource_info.h"
#include "manager/manager_ui.h"

class QGroupBox;
class QPushButton;

namespace kestrin {

struct Manager;

// The disk bars, painted from the first one on at every repaint; as tall as its bars need.
class StorageBarsView : public QWidget {
 public:
  StorageBarsView(std::vector<StorageBar> bars, QWidget* parent);
  const std::vector<StorageBar>& Bars() const { return bars_; }
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::vector<StorageBar> bars_;
  QFont font_;
};

class ResourceInfoDialog : public QDialog {
 public:
  // Holds the manager's modal flag while it exists.
  ResourceInfoDialog(Manager& manager, const LinkedDeviceRow& row, QWidget* owner);

  QWidget* Control(int id) const { return controls_.Widget(id); }
  QGroupBox* ProcessorBox() const { return processorBox_; }
  StorageBarsView* BarsView() const { return bars_; }
  QPushButton* HelpButton() const { return help_; }

 private:
  ModalDialogScope modal_;
  DialogControls controls_;
  QGroupBox* processorBox_ = nullptr;
  StorageBarsView* bars_ = nullptr;
  QPushButton* help_ = nullptr;
};

// The runner of the dialog table: the device with the key `params.first` (the last row with it);
// nothing opens for a key the linked-device view no longer holds.
int RunHostResources(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
