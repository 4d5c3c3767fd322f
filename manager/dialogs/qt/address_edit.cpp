#include "manager/dialogs/qt/address_edit.h"

#include <QAction>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QValidator>
#include <memory>

#include "manager/dialogs/address_text.h"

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

bool IsDigitKey(const QKeyEvent& key) {
  const QString text = key.text();
  return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9' &&
         (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
}

bool IsDotKey(const QKeyEvent& key) {
  return key.text() == QStringLiteral(".") || key.key() == Qt::Key_Period;
}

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
    edit->installEventFilter(this);
    edits_[i] = edit;
    if (i > 0) row->addWidget(new QLabel(QStringLiteral("."), this));
    row->addWidget(edit);
  }
  row->addStretch();
  // The field takes the focus as an edit does, and hands it to its first octet: a label's key
  // (Alt and the letter) gives no focus to a widget whose policy is to take none.
  setFocusPolicy(Qt::StrongFocus);
  setFocusProxy(edits_[0]);
  for (size_t i = 0; i < edits_.size(); ++i) {
    connect(edits_[i], &QLineEdit::textEdited, this, [this, i](const QString& text) {
      jumpedInto_[i] = false;
      if (text.size() >= 3 && i + 1 < edits_.size()) MoveTo(static_cast<int>(i) + 1, true);
    });
  }
}

int AddressEdit::IndexOf(const QObject* edit) const {
  for (size_t i = 0; i < edits_.size(); ++i) {
    if (edits_[i] == edit) return static_cast<int>(i);
  }
  return -1;
}

void AddressEdit::MoveTo(int i, bool jumped) {
  QLineEdit* next = edits_[static_cast<size_t>(i)];
  next->setFocus(Qt::TabFocusReason);
  next->selectAll();
  jumpedInto_[static_cast<size_t>(i)] = jumped;
}

bool AddressEdit::DotTyped(int i) {
  const auto at = static_cast<size_t>(i);
  if (jumpedInto_[at]) {
    jumpedInto_[at] = false;  // "198." : the dot closes the octet the move already closed
    return true;
  }
  if (i + 1 < static_cast<int>(edits_.size()) && !edits_[at]->text().isEmpty()) {
    MoveTo(i + 1, false);
  }
  return true;
}

bool AddressEdit::PasteAddress(const QString& text) {
  uint8_t octets[4] = {};
  if (!AddressTextOctets(text.toStdU16String(), octets)) return false;
  SetOctets(octets);
  edits_.back()->setFocus(Qt::OtherFocusReason);
  edits_.back()->end(false);
  jumpedInto_.fill(false);
  return true;
}

void AddressEdit::ContextMenu(int i, QPoint globalPos) {
  // The edit's own menu, whose Paste fills all four octets when the clipboard holds an address.
  QLineEdit* edit = edits_[static_cast<size_t>(i)];
  std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
  for (QAction* action : menu->actions()) {
    if (action->objectName() != QStringLiteral("edit-paste")) continue;
    disconnect(action, &QAction::triggered, nullptr, nullptr);
    connect(action, &QAction::triggered, this, [this, edit] {
      if (!PasteAddress(QGuiApplication::clipboard()->text())) edit->paste();
    });
  }
  menu->exec(globalPos);
}

bool AddressEdit::eventFilter(QObject* watched, QEvent* event) {
  const int i = IndexOf(watched);
  if (i < 0) return QWidget::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::KeyPress: {
      const auto& key = static_cast<const QKeyEvent&>(*event);
      if (key.matches(QKeySequence::Paste)) {
        return PasteAddress(QGuiApplication::clipboard()->text());
      }
      if (IsDotKey(key)) return DotTyped(i);
      // The field's "0" stands for an empty octet: the first digit replaces it.
      QLineEdit* edit = edits_[static_cast<size_t>(i)];
      if (IsDigitKey(key) && edit->text() == QStringLiteral("0")) edit->clear();
      break;
    }
    case QEvent::FocusOut:
      jumpedInto_[static_cast<size_t>(i)] = false;
      break;
    case QEvent::ContextMenu:
      ContextMenu(i, static_cast<QContextMenuEvent*>(event)->globalPos());
      return true;
    default:
      break;
  }
  return QWidget::eventFilter(watched, event);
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
