#include "manager/dialogs/qt/admin_list_dialog.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "manager/dialogs/modal_dialog_scope.h"
#include "manager/dialogs/qt/dialog_controls.h"
#include "manager/dialogs/qt/dialog_place.h"
#include "manager/manager.h"

namespace kestrin {
namespace {

// The in-place editor of an administrator name: its length limit, and the name handed to the
// dialog's rule instead of straight into the cell.
class AdminNameDelegate : public QStyledItemDelegate {
 public:
  explicit AdminNameDelegate(AdminListDialog& dialog)
      : QStyledItemDelegate(&dialog), dialog_(dialog) {}

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) edit->setMaxLength(kAdminNameEditLimit);
    return editor;
  }
  void setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex& index) const override {
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
      dialog_.NameEdited(index.row(), edit->text());
  }

 private:
  AdminListDialog& dialog_;
};

constexpr int kDialogLeftOfCentre = 5;

}  // namespace

AdminListDialog::AdminListDialog(Manager& manager, ManagerUi& ui, QWidget* owner,
                                 const DialogParams& params)
    : QDialog(owner), manager_(manager), ui_(ui), list_(AdminListOpen(manager, params)) {
  setWindowTitle(list_.title.empty() ? QStringLiteral("管理者情報の登録")
                                     : DialogText(list_.title));
  auto* layout = new QVBoxLayout(this);
  table_ = new QTableWidget(static_cast<int>(list_.rows.size()), kAdminColumns, this);
  table_->setShowGrid(true);
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::SingleSelection);
  table_->verticalHeader()->hide();
  int width = 0;
  for (int c = 0; c < kAdminColumns; ++c) {
    table_->setHorizontalHeaderItem(
        c, new QTableWidgetItem(QString::fromUtf16(kAdminColumnTitles[c].title)));
    table_->setColumnWidth(c, kAdminColumnTitles[c].width);
    width += kAdminColumnTitles[c].width;
  }
  for (size_t r = 0; r < list_.rows.size(); ++r) {
    const AdminListRow& row = list_.rows[r];
    for (int c = 0; c < kAdminColumns; ++c) {
      auto* item = new QTableWidgetItem(DialogText(row.texts[c]));
      Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
      if (c == 0 && list_.editable) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
      if (c == 0) item->setData(Qt::UserRole, row.deviceId);
      table_->setItem(static_cast<int>(r), c, item);
    }
  }
  if (list_.editable) {
    table_->setEditTriggers(QAbstractItemView::SelectedClicked | QAbstractItemView::DoubleClicked |
                            QAbstractItemView::EditKeyPressed);
    table_->setItemDelegateForColumn(0, new AdminNameDelegate(*this));
  } else {
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  }
  layout->addWidget(table_);
  auto* row = new QHBoxLayout;
  row->addStretch();
  save_ = new QPushButton(QStringLiteral("更新"), this);
  save_->setEnabled(list_.canSave);
  auto* back = new QPushButton(QStringLiteral("戻る"), this);
  row->addWidget(save_);
  row->addWidget(back);
  layout->addLayout(row);
  connect(save_, &QPushButton::clicked, this, [this] { Save(); });
  connect(back, &QPushButton::clicked, this, [this] { done(kDialogCancelled); });
  resize(width + 40, 420);
}

void AdminListDialog::NameEdited(int row, const QString& text) {
  QTableWidgetItem* item = table_->item(row, 0);
  if (item == nullptr) return;
  DialogRefusal refusal;
  if (AdminNameAccept(text.toStdU16String(), refusal)) {
    item->setText(text);
    return;
  }
  // Said once the editor has closed, as the list's own message.
  QTimer::singleShot(0, this, [this, refusal] { ui_.MessageBox(refusal.kind, refusal.text); });
}

void AdminListDialog::Save() {
  std::vector<std::u16string> texts;
  for (int r = 0; r < table_->rowCount(); ++r) {
    texts.push_back(table_->item(r, 0)->text().toStdU16String());
  }
  DialogRefusal failure;
  const int result = AdminListSave(manager_, list_, texts, failure);
  if (!failure.text.empty()) ui_.MessageBox(failure.kind, failure.text);
  done(result);
}

int RunDeviceAdmins(Manager& manager, ManagerUi& ui, QWidget* owner, DialogParams& params) {
  const ModalDialogScope modal(manager);
  AdminListDialog dialog(manager, ui, owner, params);
  DialogPlace(dialog, owner, 0, kDialogLeftOfCentre);
  return dialog.exec() == kDialogOk ? kDialogOk : kDialogCancelled;
}

}  // namespace kestrin
