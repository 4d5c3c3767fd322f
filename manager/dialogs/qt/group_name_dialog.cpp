#include "manager/dialogs/qt/group_name_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/stamp.h"
#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/dialogs/qt/ok_cancel_row.h"
#include "manager/registration_names.h"
#include "manager/manager.h"

namespace kestrin {

GroupNameDialog::GroupNameDialog(Manager& manager, ManagerUi& ui, QWidget* owner, bool rename,
                                 uint16_t groupId)
    : QDialog(owner), manager_(manager), ui_(ui), rename_(rename), groupId_(groupId) {
  setWindowTitle(rename ? QStringLiteral("既存分類グループの変更")
                        : QStringLiteral("新規分類グループの登録"));
  auto* layout = new QVBoxLayout(this);
  auto* label = new QLabel(
      rename ? QStringLiteral("変更分類グループ名") : QStringLiteral("新規分類グループ名"), this);
  name_ = new QLineEdit(this);
  name_->setMaxLength(kNameEditLimit);
  name_->setMinimumWidth(name_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 30);
  label->setBuddy(name_);
  layout->addWidget(label);
  layout->addWidget(name_);
  ok_ = OkCancelRow(*this, *layout, QStringLiteral("登録(&O)"));
  connect(ok_, &QPushButton::clicked, this, [this] { Apply(); });

  if (rename) {
    GroupForm form;
    RenameGroupOpen(manager, groupId, form);
    name_->setText(DialogText(form.name));
  }
}

void GroupNameDialog::Apply() {
  GroupForm form{name_->text().toStdU16String()};
  DialogRefusal refusal;
  const int result = rename_ ? RenameGroupApply(manager_, groupId_, form, refusal)
                             : NewGroupApply(manager_, form, StampNowSeconds(), refusal);
  if (result == kDialogOk) {
    accept();
    return;
  }
  ui_.MessageBox(refusal.kind, refusal.text);
  name_->setText(DialogText(form.name));
  name_->setFocus(Qt::OtherFocusReason);
}

namespace {

int RunGroupDialog(Manager& manager, ManagerUi& ui, QWidget* owner, bool rename, uint16_t groupId) {
  const ModalDialogScope modal(manager);
  GroupNameDialog dialog(manager, ui, owner, rename, groupId);
  DialogPlace(dialog, owner, kDialogTopBelowOwner);
  return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancelled;
}

}  // namespace

int RunNewGroup(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams&) {
  return RunGroupDialog(manager, ui, owner, false, 0);
}

int RunRenameGroup(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params) {
  return RunGroupDialog(manager, ui, owner, true, static_cast<uint16_t>(params.first));
}

}  // namespace kestrin
