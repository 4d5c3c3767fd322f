#pragma once
// The hub's health and traffic threshold dialogs over their core (manager/dialogs/switch_alerts.h):
// the mail box, one box and threshold edit per item, "更新" and "中止". They work on the hub
// dialog's alert settings and change them only on OK.

#include <QDialog>
#include <vector>

#include "manager/dialogs/switch_alerts.h"

class QCheckBox;
class QLineEdit;

namespace kestrin {

class SwitchAlertDialog : public QDialog {
 public:
  SwitchAlertDialog(AlertKind kind, SwitchEditBuffer& buffer, QWidget* owner);

  QCheckBox* MailBox() const { return mail_; }
  QCheckBox* ItemBox(size_t i) const { return boxes_[i]; }
  QLineEdit* ItemEdit(size_t i) const { return edits_[i]; }
  // The OK button's work: the settings rebuilt from the controls, and the dialog accepted.
  void Apply();

 private:
  void Enable();

  AlertKind kind_;
  SwitchEditBuffer& buffer_;
  QCheckBox* mail_ = nullptr;
  std::vector<QCheckBox*> boxes_;
  std::vector<QLineEdit*> edits_;
};

}  // namespace kestrin
