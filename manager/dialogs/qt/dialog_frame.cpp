#include "manager/dialogs/qt/dialog_frame.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "manager/manager_ui.h"

namespace kestrin {

DialogButtons DialogButtonRow(QDialog& dialog, QHBoxLayout& row, bool help) {
  DialogButtons buttons;
  row.addStretch();
  buttons.ok = new QPushButton(QStringLiteral("更新"), &dialog);
  buttons.ok->setDefault(true);
  buttons.cancel = new QPushButton(QStringLiteral("中止"), &dialog);
  row.addWidget(buttons.ok);
  row.addWidget(buttons.cancel);
  if (help) {
    buttons.help = new QPushButton(QStringLiteral("ヘルプ"), &dialog);
    row.addWidget(buttons.help);
  }
  QObject::connect(buttons.cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return buttons;
}

void DialogRefusalShow(ManagerUi& ui, DialogControls& controls, const DialogRefusal& refusal) {
  ui.MessageBox(refusal.kind, refusal.text);
  if (refusal.restoreText) {
    DialogValues restored;
    restored.texts[refusal.control] = refusal.restore;
    controls.Write(restored);
  }
  controls.Focus(refusal.control);
}

bool DialogRefused(ManagerUi& ui, DialogControls& controls,
                   const std::optional<DialogRefusal>& refusal) {
  if (!refusal) return false;
  DialogRefusalShow(ui, controls, *refusal);
  return true;
}

}  // namespace kestrin
