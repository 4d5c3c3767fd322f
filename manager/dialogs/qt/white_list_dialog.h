#pragma once
// The white-list dialog over its core (manager/dialogs/white_list_dialog.h): the registered path
// in a read-only field on a light yellow ground, "選択(&S)" to choose a file, "削除(&D)" to clear
// the field, "登録(&O)" and "中止(&C)".

#include <QDialog>
#include <functional>

#include "manager/manager_ui.h"

class QLineEdit;
class QPushButton;

namespace kestrin {

struct Manager;

class WhiteListDialog : public QDialog {
 public:
  // Asks the user for a file, starting in the given folder; returns the chosen path or "".
  using Chooser = std::function<QString(const QString& startFolder)>;

  WhiteListDialog(Manager& manager, ManagerUi& ui, QWidget* owner);

  QLineEdit* PathEdit() const { return path_; }
  // Replaces the file dialog (tests).
  void SetChooser(Chooser chooser) { chooser_ = std::move(chooser); }
  // The buttons' work.
  void Choose();
  void Clear();
  void Apply();

 private:
  Manager& manager_;
  ManagerUi& ui_;
  QLineEdit* path_ = nullptr;
  Chooser chooser_;
};

// The dialog table's runner; no parameters.
int RunWhiteList(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params);

}  // namespace kestrin
