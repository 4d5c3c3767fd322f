#pragma once
// The hub registration dialog over its core (manager/dialogs/switch_form.h, switch_apply.h): a
// new hub ("スイッチングハブの登録") or a registered one ("スイッチングハブの更新"). The boxes
// follow the core's rules as they are clicked; the two "警告設定" buttons open the threshold
// dialogs; a refused OK shows its message and leaves the dialog open with the focus on the
// offending field.

#include <QDialog>
#include <functional>
#include <map>

#include "manager/dialogs/switch_form.h"
#include "manager/manager_ui.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrin {

struct Manager;
class AddressEdit;

class SwitchDialog : public QDialog {
 public:
  SwitchDialog(Manager& manager, ManagerUi& ui, QWidget* owner, SwitchForm form);

  // The control of a template id (1101..1114, 1 the OK button), or null.
  QWidget* Control(int id) const;
  // The label of a template id (561..568), or null.
  QLabel* Label(int id) const;
  const SwitchForm& Form() const { return form_; }

  // The OK button's work: registers or updates the hub and accepts, or shows the refusal.
  void Apply();
  // The two "警告設定" buttons' work, without showing the dialog: runs `edit` on a threshold
  // dialog built over the hub's alert settings (the buttons pass one that execs it).
  void EditAlerts(int button, const std::function<void(QDialog&)>& edit);

  // The ids a new hub was registered with.
  int32_t groupId = 0;
  int32_t switchId = 0;

 private:
  void Read();
  void Write();
  void Enable();
  void Check(int id, bool checked);

  Manager& manager_;
  ManagerUi& ui_;
  SwitchForm form_;
  std::map<int, QWidget*> controls_;
  std::map<int, QLabel*> labels_;
  QCheckBox* virtualBox_ = nullptr;
  QLineEdit* name_ = nullptr;
  QComboBox* group_ = nullptr;
  AddressEdit* address_ = nullptr;
  AddressEdit* mask_ = nullptr;
  QLineEdit* retries_ = nullptr;
  QLineEdit* timeout_ = nullptr;
  QLineEdit* readCommunity_ = nullptr;
  QLineEdit* writeCommunity_ = nullptr;
  QCheckBox* traffic_ = nullptr;
  QCheckBox* healthAlerts_ = nullptr;
  QCheckBox* trafficAlerts_ = nullptr;
  QPushButton* healthButton_ = nullptr;
  QPushButton* trafficButton_ = nullptr;
};

// The dialog table's runner: params {kEditSwitchMode, hub id} edits that hub (first receives its
// group id); otherwise a new hub, {-1, group id} locking the group; on OK {group id, hub id}.
int RunSwitchDialog(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
