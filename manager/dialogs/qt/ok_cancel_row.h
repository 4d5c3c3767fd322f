#pragma once
// The foot of the registration dialogs: the OK button with its own text ("登録(&O)", "更新(&O)",
// "移動(&M)"), the default button, and "中止(&C)", which rejects the dialog. The caller connects
// OK.

class QBoxLayout;
class QDialog;
class QPushButton;
class QString;

namespace kestrin {

QPushButton* OkCancelRow(QDialog& dialog, QBoxLayout& layout, const QString& okText);

}  // namespace kestrin
