#include "manager/dialogs/qt/address_edit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

namespace kestrin {
namespace {

// An octet: at most three digits worth 0..255. Anything else is refused as it is typed, so that
// no octet is ever read as a value other than the one shown ("300" is not taken for 255).
class OctetValidator : public QValidator {
 public:
  using QValidator::QValidator;

  State validate(QString& input, int&) const override {
    if (input.isEmpty()) return Intermediate;
    if (input.size() > 3) return Invalid;
    int value = 0;
    for (const QChar c : input) {
      if (c.unicode() < u'0' || c.unicode() > u'9') return Invalid;
      value = value * 10 + (c.unicode() - u'0');
    }
    return value <= 255 ? Acceptable : Invalid;
  }
};

}  // namespace

AddressEdit::AddressEdit(QWidget* parent) : QWidget(parent) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(2);
  for (size_t i = 0; i < edits_.size(); ++i) {
    auto* edit = new QLineEdit(QStringLiteral("0"), this);
    edit->setValidator(new OctetValidator(edit));
    edit->setMaxLength(3);
    edit->setAlignment(Qt::AlignCenter);
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000")) + 8);
    // The address is no text for an input method.
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edits_[i] = edit;
    if (i > 0) row->addWidget(new QLabel(QStringLiteral("."), this));
    row->addWidget(edit);
  }
  row->addStretch();
  setFocusProxy(edits_[0]);
  for (size_t i = 0; i + 1 < edits_.size(); ++i) {
    QLineEdit* next = edits_[i + 1];
    connect(edits_[i], &QLineEdit::textEdited, this, [next](const QString& text) {
      if (text.size() < 3) return;
      next->setFocus();
      next->selectAll();
    });
  }
}

void AddressEdit::Octets(uint8_t (&octets)[4]) const {
  for (size_t i = 0; i < edits_.size(); ++i) {
    const int value = edits_[i]->text().toInt();
    octets[i] = static_cast<uint8_t>(value < 0 ? 0 : value > 255 ? 255 : value);
  }
}

void AddressEdit::SetOctets(const uint8_t (&octets)[4]) {
  for (size_t i = 0; i < edits_.size(); ++i) edits_[i]->setText(QString::number(octets[i]));
}

}  // namespace kestrin
