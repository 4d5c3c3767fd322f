#include "manager/dialogs/qt/dialog_controls.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>

namespace kestrin {

QString DialogText(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void DialogControls::Add(int id, QWidget* widget) { widgets_[id] = widget; }

QWidget* DialogControls::Widget(int id) const {
  const auto found = widgets_.find(id);
  return found == widgets_.end() ? nullptr : found->second;
}

void DialogControls::Read(DialogValues& values) const {
  for (const auto& [id, widget] : widgets_) {
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      values.texts[id] = edit->text().toStdU16String();
    } else if (auto* text = qobject_cast<QPlainTextEdit*>(widget)) {
      values.texts[id] = text->toPlainText().toStdU16String();
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
      values.texts[id] = spin->cleanText().toStdU16String();
    } else if (auto* combo = qobject_cast<QComboBox*>(widget)) {
      values.choices[id] = combo->currentIndex();
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
      if (button->isCheckable()) values.checks[id] = button->isChecked();
    }
  }
}

DialogValues DialogControls::Values() const {
  DialogValues values;
  Read(values);
  return values;
}

void DialogControls::Write(const DialogValues& values) {
  for (const auto& [id, text] : values.texts) {
    QWidget* widget = Widget(id);
    const QSignalBlocker blocker(widget);
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
      edit->setText(DialogText(text));
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
      plain->setPlainText(DialogText(text));
    } else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
      spin->setValue(DialogText(text).toInt());
    } else if (auto* label = qobject_cast<QLabel*>(widget)) {
      label->setText(DialogText(text));
    }
  }
  for (const auto& [id, checked] : values.checks) {
    if (auto* button = qobject_cast<QAbstractButton*>(Widget(id))) {
      const QSignalBlocker blocker(button);
      button->setChecked(checked);
    }
  }
  for (const auto& [id, choice] : values.choices) {
    if (auto* combo = qobject_cast<QComboBox*>(Widget(id))) {
      const QSignalBlocker blocker(combo);
      combo->setCurrentIndex(choice);
    }
  }
}

void DialogControls::Apply(const ControlStates& states) {
  for (const auto& [id, entries] : states.lists) {
    if (auto* combo = qobject_cast<QComboBox*>(Widget(id))) {
      const QSignalBlocker blocker(combo);
      combo->clear();
      for (const std::u16string& entry : entries) combo->addItem(DialogText(entry));
    }
  }
  for (const auto& [id, text] : states.labels) {
    if (auto* label = qobject_cast<QLabel*>(Widget(id))) {
      label->setText(DialogText(text));
    } else if (auto* button = qobject_cast<QAbstractButton*>(Widget(id))) {
      button->setText(DialogText(text));
    }
  }
  for (const auto& [id, enabled] : states.enabled) {
    if (QWidget* widget = Widget(id)) widget->setEnabled(enabled);
  }
  for (const auto& [id, visible] : states.visible) {
    if (QWidget* widget = Widget(id)) widget->setVisible(visible);
  }
}

void DialogControls::Focus(int id) const {
  QWidget* widget = Widget(id);
  if (widget == nullptr) return;
  widget->setFocus(Qt::OtherFocusReason);
  if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->selectAll();
}

}  // namespace kestrin
