#include "manager/dialogs/qt/ok_cancel_row.h"

#include <QBoxLayout>
#include <QDialog>
#include <QPushButton>

namespace kestrin {

QPushButton* OkCancelRow(QDialog& dialog, QBoxLayout& layout, const QString& okText) {
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* ok = new QPushButton(okText, &dialog);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("中止(&C)"), &dialog);
  row->addWidget(ok);
  row->addWidget(cancel);
  layout.addLayout(row);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  return ok;
}

}  // namespace kestrin
