#include "manager/dialogs/qt/switch_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <cstring>

#include "common/stamp.h"
#include "common/text_field.h"
#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/address_edit.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/dialogs/qt/ok_cancel_row.h"
#include "manager/dialogs/qt/switch_alert_dialog.h"
#include "manager/registration_names.h"
#include "manager/dialogs/switch_alerts.h"
#include "manager/dialogs/switch_apply.h"
#include "manager/manager.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

QLineEdit* DigitsEdit(QWidget* parent, int limit) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(limit);
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  return edit;
}

QLineEdit* CommunityEdit(QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setMaxLength(kCommunityEditLimit);
  edit->setAttribute(Qt::WA_InputMethodEnabled, false);
  return edit;
}

}  // namespace

SwitchDialog::SwitchDialog(Manager& manager, ManagerUi& ui, QWidget* owner, SwitchForm form)
    : QDialog(owner), manager_(manager), ui_(ui), form_(std::move(form)) {
  setWindowTitle(form_.update ? QStringLiteral("スイッチングハブの更新")
                              : QStringLiteral("スイッチングハブの登録"));
  auto* layout = new QVBoxLayout(this);
  virtualBox_ = new QCheckBox(QStringLiteral("仮想スイッチングハブとして登録する(&V)"), this);
  layout->addWidget(virtualBox_);

  auto* grid = new QGridLayout;
  auto addRow = [&](int labelId, const QString& text, QWidget* control, int controlId) {
    auto* label = new QLabel(text, this);
    label->setBuddy(control);
    const int row = grid->rowCount();
    grid->addWidget(label, row, 0);
    grid->addWidget(control, row, 1);
    labels_[labelId] = label;
    controls_[controlId] = control;
  };
  name_ = new QLineEdit(this);
  name_->setMaxLength(kNameEditLimit);
  group_ = new QComboBox(this);
  for (int g : form_.groups) {
    group_->addItem(DialogText(platform::Cp932ToUtf16(FieldText(manager.record.groups[g].name))));
  }
  address_ = new AddressEdit(this);
  mask_ = new AddressEdit(this);
  retries_ = DigitsEdit(this, kRetriesEditLimit);
  timeout_ = DigitsEdit(this, kTimeoutEditLimit);
  readCommunity_ = CommunityEdit(this);
  writeCommunity_ = CommunityEdit(this);
  addRow(561, QStringLiteral("スイッチングハブ名(&N)"), name_, kSwitchNameEdit);
  addRow(562, QStringLiteral("所属グループ名(&G)"), group_, kSwitchGroupCombo);
  addRow(563, QStringLiteral("IPアドレス(&I)"), address_, kSwitchAddress);
  addRow(568, QStringLiteral("サブネットマスク(&M)"), mask_, kSwitchMask);
  addRow(564, QStringLiteral("リトライ回数(&R)"), retries_, kSwitchRetriesEdit);
  addRow(565, QStringLiteral("タイムアウト（秒）(&T)"), timeout_, kSwitchTimeoutEdit);
  addRow(566, QStringLiteral("読み取りコミュニティ名(&E)"), readCommunity_,
         kSwitchReadCommunityEdit);
  addRow(567, QStringLiteral("書き込みコミュニティ名(&W)"), writeCommunity_,
         kSwitchWriteCommunityEdit);
  layout->addLayout(grid);

  traffic_ = new QCheckBox(QStringLiteral("トラフィックの収集を実施する(&P)"), this);
  layout->addWidget(traffic_);
  auto alertRow = [&](QCheckBox*& box, QPushButton*& button, const QString& text) {
    auto* row = new QHBoxLayout;
    box = new QCheckBox(text, this);
    button = new QPushButton(QStringLiteral("警告設定"), this);
    row->addWidget(box);
    row->addStretch();
    row->addWidget(button);
    layout->addLayout(row);
  };
  alertRow(healthAlerts_, healthButton_, QStringLiteral("稼働状態の警告レベルを設定する(&A)"));
  alertRow(trafficAlerts_, trafficButton_,
           QStringLiteral("トラフィックの警告レベルを設定する(&B)"));

  QPushButton* ok = OkCancelRow(
      *this, *layout, form_.update ? QStringLiteral("更新(&O)") : QStringLiteral("登録(&O)"));

  controls_[kSwitchVirtualBox] = virtualBox_;
  controls_[kSwitchTrafficBox] = traffic_;
  controls_[kSwitchHealthAlertBox] = healthAlerts_;
  controls_[kSwitchHealthAlertButton] = healthButton_;
  controls_[kSwitchTrafficAlertBox] = trafficAlerts_;
  controls_[kSwitchTrafficAlertButton] = trafficButton_;
  controls_[kDialogOk] = ok;

  for (QCheckBox* box : {virtualBox_, traffic_, healthAlerts_, trafficAlerts_}) {
    const int id = box == virtualBox_     ? kSwitchVirtualBox
                   : box == traffic_      ? kSwitchTrafficBox
                   : box == healthAlerts_ ? kSwitchHealthAlertBox
                                          : kSwitchTrafficAlertBox;
    connect(box, &QCheckBox::clicked, this, [this, id](bool checked) { Check(id, checked); });
  }
  auto execAlerts = [](QDialog& dialog) { dialog.exec(); };
  connect(healthButton_, &QPushButton::clicked, this,
          [this, execAlerts] { EditAlerts(kSwitchHealthAlertButton, execAlerts); });
  connect(trafficButton_, &QPushButton::clicked, this,
          [this, execAlerts] { EditAlerts(kSwitchTrafficAlertButton, execAlerts); });
  connect(ok, &QPushButton::clicked, this, [this] { Apply(); });
  Write();
}

QWidget* SwitchDialog::Control(int id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

QLabel* SwitchDialog::Label(int id) const {
  const auto found = labels_.find(id);
  return found == labels_.end() ? nullptr : found->second;
}

void SwitchDialog::Read() {
  form_.virtualHub = form_.update ? form_.virtualHub : virtualBox_->isChecked();
  form_.name = name_->text().toStdU16String();
  if (group_->currentIndex() >= 0) form_.groupChoice = group_->currentIndex();
  if (!form_.update) {
    address_->Octets(form_.address);
    mask_->Octets(form_.mask);
  }
  form_.retries = retries_->text().toStdU16String();
  form_.timeout = timeout_->text().toStdU16String();
  form_.readCommunity = readCommunity_->text().toStdU16String();
  form_.writeCommunity = writeCommunity_->text().toStdU16String();
}

void SwitchDialog::Write() {
  virtualBox_->setChecked(form_.virtualHub);
  name_->setText(DialogText(form_.name));
  if (form_.groupChoice >= 0 && form_.groupChoice < group_->count()) {
    group_->setCurrentIndex(form_.groupChoice);
  }
  address_->SetOctets(form_.address);
  mask_->SetOctets(form_.mask);
  retries_->setText(DialogText(form_.retries));
  timeout_->setText(DialogText(form_.timeout));
  readCommunity_->setText(DialogText(form_.readCommunity));
  writeCommunity_->setText(DialogText(form_.writeCommunity));
  traffic_->setChecked(form_.collectTraffic);
  healthAlerts_->setChecked(form_.healthAlerts);
  trafficAlerts_->setChecked(form_.trafficAlerts);
  Enable();
}

void SwitchDialog::Enable() {
  const SwitchFormEnables on = SwitchFormEnabled(form_);
  virtualBox_->setEnabled(on.virtualBox);
  group_->setEnabled(on.groupCombo);
  labels_[562]->setEnabled(!form_.update);
  address_->setEnabled(on.address);
  labels_[563]->setEnabled(on.address);
  mask_->setEnabled(on.mask);
  labels_[568]->setEnabled(on.mask);
  for (int id : {564, 565, 566, 567}) labels_[id]->setEnabled(on.snmp);
  for (QLineEdit* edit : {retries_, timeout_, readCommunity_, writeCommunity_}) {
    edit->setEnabled(on.snmp);
  }
  traffic_->setEnabled(on.collectTraffic);
  healthAlerts_->setEnabled(on.healthAlerts);
  healthButton_->setEnabled(on.healthAlertButton);
  trafficAlerts_->setEnabled(on.trafficAlerts);
  trafficButton_->setEnabled(on.trafficAlertButton);
}

void SwitchDialog::Check(int id, bool checked) {
  Read();
  SwitchFormCheck(form_, id, checked);
  Write();
}

void SwitchDialog::EditAlerts(int button, const std::function<void(QDialog&)>& edit) {
  const AlertKind kind =
      button == kSwitchHealthAlertButton ? AlertKind::kHealth : AlertKind::kTraffic;
  SwitchAlertDialog dialog(kind, form_.buffer, this);
  // Placed like the hub dialog itself: over the main window.
  DialogPlace(dialog, parentWidget(), kDialogTopBelowOwner);
  edit(dialog);
}

void SwitchDialog::Apply() {
  Read();
  DialogRefusal refusal;
  const int result =
      form_.update ? UpdateSwitchApply(manager_, form_, refusal)
                   : NewSwitchApply(manager_, form_, StampNowSeconds(), groupId, switchId, refusal);
  if (result == kDialogOk) {
    accept();
    return;
  }
  ui_.MessageBox(refusal.kind, refusal.text);
  Write();
  if (QWidget* control = Control(refusal.control)) {
    control->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(control)) edit->selectAll();
  }
}

int RunSwitchDialog(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params) {
  const ModalDialogScope modal(manager);
  SwitchForm form;
  if (params.first == kEditSwitchMode) {
    uint16_t groupId = 0;
    if (!UpdateSwitchFormOpen(manager.record, static_cast<uint16_t>(params.second), form,
                              groupId)) {
      return kDialogCancelled;
    }
    params.first = groupId;
  } else {
    form = NewSwitchFormOpen(manager.record, params.first, params.second);
  }
  SwitchDialog dialog(manager, ui, owner, std::move(form));
  DialogPlace(dialog, owner, kDialogTopBelowOwner);
  if (dialog.exec() != QDialog::Accepted) return kDialogCancelled;
  if (!dialog.Form().update) {
    params.first = dialog.groupId;
    params.second = dialog.switchId;
  }
  return kDialogOk;
}

}  // namespace kestrin
