#pragma once
// What every settings dialog of the manager shares: its button row, and how a refused apply step
// is shown. Its place and the modal flag: manager/dialogs/qt/dialog_place.h,
// manager/dialogs/modal_dialog_scope.h.

#include <QDialog>
#include <optional>

#include "manager/dialogs/dialog_form.h"
#include "manager/dialogs/qt/dialog_controls.h"

class QHBoxLayout;
class QPushButton;

namespace kestrin {

class ManagerUi;

// The buttons at the foot of a settings dialog: OK "更新", cancel "中止" and, when `help`, help
// "ヘルプ". The caller connects them.
struct DialogButtons {
  QPushButton* ok = nullptr;
  QPushButton* cancel = nullptr;
  QPushButton* help = nullptr;
};
DialogButtons DialogButtonRow(QDialog& dialog, QHBoxLayout& row, bool help);

// Widens `dialog` so that its title fits its title bar whole. The window manager draws the title
// in a font of its own, commonly a bold face somewhat larger than the dialog's, beside the
// window's icon and buttons; a small dialog sized by its contents alone gets its title cut.
void DialogTitleFit(QWidget& dialog);

// Shows a refused apply step: its message box through `ui`, then the control's old text and the
// focus.
void DialogRefusalShow(ManagerUi& ui, DialogControls& controls, const DialogRefusal& refusal);
// The same for the result of an apply step: true when it refused (and was shown).
bool DialogRefused(ManagerUi& ui, DialogControls& controls,
                   const std::optional<DialogRefusal>& refusal);

}  // namespace kestrin
