#include "manager/dialogs/qt/switch_alert_dialog.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/qt/dialog_frame.h"

namespace kestrin {
namespace {

const char16_t* const kHealthTexts[] = {u"筐体温度", u"CPU使用率", u"メモリー使用率"};
const char16_t* const kTrafficTexts[] = {
    u"受信データの総バイト数", u"送信データの総バイト数",       u"破棄した受信パケット数",
    u"破棄した送信パケット数", u"異常と判定した受信パケット数", u"異常と判定した送信パケット数",
};

}  // namespace

SwitchAlertDialog::SwitchAlertDialog(AlertKind kind, SwitchEditBuffer& buffer, QWidget* owner)
    : QDialog(owner), kind_(kind), buffer_(buffer) {
  setWindowTitle(kind == AlertKind::kHealth ? QStringLiteral("スイッチングハブ警告の設定")
                                            : QStringLiteral("トラフィック警告の設定"));
  const AlertForm form = AlertFormOpen(kind, buffer);
  auto* layout = new QVBoxLayout(this);
  mail_ = new QCheckBox(QStringLiteral("管理者に警告メールを送信する"), this);
  mail_->setChecked(form.mail);
  layout->addWidget(mail_);
  auto* grid = new QGridLayout;
  const std::span<const AlertItem> items = AlertItems(kind);
  for (size_t i = 0; i < items.size(); ++i) {
    const char16_t* text = kind == AlertKind::kHealth ? kHealthTexts[i] : kTrafficTexts[i];
    auto* box = new QCheckBox(QString::fromUtf16(text), this);
    box->setChecked(form.checked[i]);
    auto* edit = new QLineEdit(DialogText(form.values[i]), this);
    edit->setMaxLength(items[i].digits);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 8);
    grid->addWidget(box, static_cast<int>(i), 0);
    grid->addWidget(edit, static_cast<int>(i), 1);
    boxes_.push_back(box);
    edits_.push_back(edit);
    connect(box, &QCheckBox::toggled, this, [this] { Enable(); });
  }
  layout->addLayout(grid);
  auto* row = new QHBoxLayout;
  const DialogButtons buttons = DialogButtonRow(*this, *row, false);
  layout->addLayout(row);
  connect(buttons.ok, &QPushButton::clicked, this, [this] { Apply(); });
  Enable();
}

void SwitchAlertDialog::Enable() {
  for (size_t i = 0; i < boxes_.size(); ++i) edits_[i]->setEnabled(boxes_[i]->isChecked());
}

void SwitchAlertDialog::Apply() {
  AlertForm form;
  form.kind = kind_;
  form.mail = mail_->isChecked();
  for (size_t i = 0; i < boxes_.size(); ++i) {
    form.checked[i] = boxes_[i]->isChecked();
    form.values[i] = edits_[i]->text().toStdU16String();
  }
  AlertFormApply(form, buffer_);
  accept();
}

}  // namespace kestrin
