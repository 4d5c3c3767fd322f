#include "manager/dialogs/qt/port_mail_dialogs.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "manager/dialogs/mail_text_settings.h"
#include "manager/dialogs/port_scan_settings.h"
#include "manager/dialogs/qt/dialog_frame.h"
#include "manager/dialogs/qt/dialog_place.h"

namespace kestrin {

PortScanDialog::PortScanDialog(ControlRecord& copy, QWidget* owner) : QDialog(owner), copy_(copy) {
  setWindowTitle(QStringLiteral("ポートスキャン設定"));
  auto* layout = new QVBoxLayout(this);
  auto* grid = new QGridLayout;
  layout->addLayout(grid);
  for (int slot = 0; slot < kPortScanSlots; ++slot) {
    const QString service = QString::fromUtf16(kPortScanServiceNames[slot]);
    auto* box = new QCheckBox(service + QStringLiteral("スキャンを実施する"), this);
    auto* port = new QLineEdit(this);
    port->setMaxLength(kPortEditLimit);
    grid->addWidget(box, slot, 0);
    grid->addWidget(new QLabel(QStringLiteral("ポート番号"), this), slot, 1);
    grid->addWidget(port, slot, 2);
    controls_.Add(kPortScanFirstBox + slot, box);
    controls_.Add(kPortScanFirstPort + slot, port);
  }
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const DialogButtons row = DialogButtonRow(*this, *buttons, false);
  connect(row.ok, &QPushButton::clicked, this, [this] {
    Confirm();
    accept();
  });

  DialogValues values;
  PortScanFill(copy_, values);
  controls_.Write(values);
  DialogPlace(*this, owner, kDialogTopBelowOwner);
}

void PortScanDialog::Confirm() {
  DialogValues values;
  controls_.Read(values);
  PortScanApply(copy_, values);
}

MailTemplateDialog::MailTemplateDialog(MailTemplateKind kind, MailTemplate& mail, QWidget* owner)
    : QDialog(owner), mail_(mail) {
  setWindowTitle(kind == MailTemplateKind::kNewAlerts
                     ? QStringLiteral("アラートデバイス通知のメール設定")
                     : QStringLiteral("構成変更デバイス通知のメール設定"));
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLineEdit(this);
  title->setMaxLength(kMailTitleEditLimit);
  auto* body = new QPlainTextEdit(this);
  body->setMinimumSize(480, 240);
  auto* titleLabel = new QLabel(QStringLiteral("メールタイトル"), this);
  titleLabel->setBuddy(title);
  layout->addWidget(titleLabel);
  layout->addWidget(title);
  layout->addWidget(new QLabel(QStringLiteral("メール本文"), this));
  layout->addWidget(body);
  controls_.Add(kMailTitleEdit, title);
  controls_.Add(kMailBodyEdit, body);
  auto* buttons = new QHBoxLayout;
  layout->addLayout(buttons);
  const DialogButtons row = DialogButtonRow(*this, *buttons, false);
  connect(row.ok, &QPushButton::clicked, this, [this] {
    Confirm();
    accept();
  });

  DialogValues values;
  MailTextFill(mail_, values);
  controls_.Write(values);
  DialogPlace(*this, owner, kDialogTopBelowOwner);
}

void MailTemplateDialog::Confirm() {
  DialogValues values;
  controls_.Read(values);
  // The body edit holds at most this many characters; the template cuts it further by bytes.
  std::u16string& body = values.texts[kMailBodyEdit];
  if (body.size() > static_cast<size_t>(kMailBodyEditLimit)) {
    body.resize(kMailBodyEditLimit);
    // Never keep half of a character outside the basic plane.
    if (body.back() >= 0xD800 && body.back() <= 0xDBFF) body.pop_back();
  }
  MailTextApply(mail_, values);
}

}  // namespace kestrin
