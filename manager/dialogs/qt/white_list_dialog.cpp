#include "manager/dialogs/qt/white_list_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/qt/file_dialog.h"
#include "common/qt/file_dialog_texts.h"
#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/dialogs/qt/ok_cancel_row.h"
#include "manager/dialogs/white_list_dialog.h"
#include "manager/manager.h"

namespace kestrin {
namespace {

// The read-only path field: black text on light yellow.
constexpr QRgb kPathGround = qRgb(255, 230, 180);

QString ChooseWithFileDialog(QWidget* owner, const QString& startFolder) {
  QString file;
  if (RunFileDialog(owner, startFolder, file, QStringLiteral("Selection of an WhiteList File"),
                    FileDialogText(kFileDialogAllFiles), QString(), false) != 1) {
    return {};
  }
  return file;
}

}  // namespace

WhiteListDialog::WhiteListDialog(Manager& manager, ManagerUi& ui, QWidget* owner)
    : QDialog(owner), manager_(manager), ui_(ui) {
  setWindowTitle(QStringLiteral("ホワイトリストの登録"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("登録するファイル情報"), this));
  auto* pathRow = new QHBoxLayout;
  path_ = new QLineEdit(this);
  path_->setReadOnly(true);
  path_->setMinimumWidth(path_->fontMetrics().horizontalAdvance(QLatin1Char('M')) * 40);
  QPalette ground = path_->palette();
  ground.setColor(QPalette::Base, QColor(kPathGround));
  ground.setColor(QPalette::Text, Qt::black);
  path_->setPalette(ground);
  path_->setText(DialogText(WhiteListDialogOpen(manager)));
  auto* choose = new QPushButton(QStringLiteral("選択(&S)"), this);
  auto* clear = new QPushButton(QStringLiteral("削除(&D)"), this);
  pathRow->addWidget(path_);
  pathRow->addWidget(choose);
  pathRow->addWidget(clear);
  layout->addLayout(pathRow);
  QPushButton* ok = OkCancelRow(*this, *layout, QStringLiteral("登録(&O)"));
  chooser_ = [this](const QString& startFolder) { return ChooseWithFileDialog(this, startFolder); };
  connect(choose, &QPushButton::clicked, this, [this] { Choose(); });
  connect(clear, &QPushButton::clicked, this, [this] { Clear(); });
  connect(ok, &QPushButton::clicked, this, [this] { Apply(); });
}

void WhiteListDialog::Choose() {
  const QString chosen = chooser_(DialogText(WhiteListStartFolder(path_->text().toStdU16String())));
  if (chosen.isEmpty()) return;
  DialogRefusal refusal;
  switch (WhiteListChoose(chosen.toStdU16String(), refusal)) {
    case WhiteListChoice::kTaken:
      path_->setText(chosen);
      return;
    case WhiteListChoice::kRefused:
      ui_.MessageBox(refusal.kind, refusal.text);
      return;
    case WhiteListChoice::kIgnored:
      return;
  }
}

void WhiteListDialog::Clear() { path_->clear(); }

void WhiteListDialog::Apply() {
  DialogRefusal refusal;
  if (WhiteListApply(manager_, path_->text().toStdU16String(), refusal) == kDialogOk) {
    accept();
    return;
  }
  ui_.MessageBox(refusal.kind, refusal.text);
}

int RunWhiteList(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams&) {
  const ModalDialogScope modal(manager);
  WhiteListDialog dialog(manager, ui, owner);
  DialogPlace(dialog, owner, kDialogTopBelowOwner);
  return dialog.exec() == QDialog::Accepted ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
