#include "tests/manager/qt/label_keys.h"

#include <QKeySequence>
#include <QLabel>
#include <QWidget>

namespace kestrin::testing {

QStringList LabelKeysGoingNowhere(const QWidget& window) {
  QStringList nowhere;
  for (const QLabel* label : window.findChildren<QLabel*>()) {
    if (QKeySequence::mnemonic(label->text()).isEmpty()) continue;
    const QWidget* buddy = label->buddy();
    if (buddy == nullptr || buddy->focusPolicy() == Qt::NoFocus) nowhere << label->text();
  }
  return nowhere;
}

}  // namespace kestrin::testing
