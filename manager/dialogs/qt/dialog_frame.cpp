#include "manager/dialogs/qt/dialog_frame.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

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

void DialogTitleFit(QWidget& dialog) {
  // A quarter larger and bold, and room for the icon and three buttons of the title's height.
  QFont font = dialog.font();
  font.setBold(true);
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * 1.25);
  } else {
    font.setPixelSize(font.pixelSize() * 5 / 4);
  }
  const QFontMetrics metrics(font);
  const int button = metrics.height() + 10;
  const int wanted = metrics.horizontalAdvance(dialog.windowTitle()) + 4 * button;
  dialog.setMinimumWidth(std::max(dialog.minimumWidth(), wanted));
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
