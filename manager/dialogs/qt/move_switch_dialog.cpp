#include "manager/dialogs/qt/move_switch_dialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/text_field.h"
#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/dialogs/qt/ok_cancel_row.h"
#include "manager/manager.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

QString GroupName(const Manager& manager, int index) {
  return DialogText(platform::Cp932ToUtf16(FieldText(manager.record.groups[index].name)));
}

}  // namespace

MoveSwitchDialog::MoveSwitchDialog(Manager& manager, QWidget* owner, uint16_t switchId,
                                   MoveSwitchForm form)
    : QDialog(owner), manager_(manager), switchId_(switchId), form_(std::move(form)) {
  setWindowTitle(QStringLiteral("スイッチングハブの移動"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  source_ = new QComboBox(this);
  if (form_.source >= 0) source_->addItem(GroupName(manager, form_.source));
  source_->setEnabled(false);
  destination_ = new QComboBox(this);
  for (int g : form_.destinations) destination_->addItem(GroupName(manager, g));
  destination_->setCurrentIndex(form_.destinationChoice);
  auto* sourceLabel = new QLabel(QStringLiteral("変更の所属グループ名(&F)"), this);
  sourceLabel->setBuddy(source_);
  auto* destinationLabel = new QLabel(QStringLiteral("移動先の所属グループ名(&T)"), this);
  destinationLabel->setBuddy(destination_);
  grid->addWidget(sourceLabel, 0, 0);
  grid->addWidget(source_, 0, 1);
  grid->addWidget(destinationLabel, 1, 0);
  grid->addWidget(destination_, 1, 1);
  layout->addLayout(grid);
  QPushButton* ok = OkCancelRow(*this, *layout, QStringLiteral("移動(&M)"));
  connect(ok, &QPushButton::clicked, this, [this] { Apply(); });
}

void MoveSwitchDialog::Apply() {
  form_.destinationChoice = destination_->currentIndex();
  if (MoveSwitchApply(manager_.record, switchId_, form_, sourceGroupId, destinationGroupId)) {
    accept();
  }
}

int RunMoveSwitch(Manager& manager, ManagerUi&, QWidget* owner, DialogParams& params) {
  const ModalDialogScope modal(manager);
  const auto switchId = static_cast<uint16_t>(params.second);
  MoveSwitchForm form;
  if (!MoveSwitchOpen(manager.record, switchId, form)) return kDialogCancelled;
  MoveSwitchDialog dialog(manager, owner, switchId, std::move(form));
  DialogPlace(dialog, owner, kDialogTopBelowOwner);
  if (dialog.exec() != QDialog::Accepted) return kDialogCancelled;
  params.first = dialog.sourceGroupId;
  params.third = dialog.destinationGroupId;
  return kDialogOk;
}

}  // namespace kestrin
