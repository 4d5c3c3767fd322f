#include "common/qt/file_dialog.h"

#include <QFileDialog>

#include "common/file_dialog_folder.h"

namespace kestrin {

int RunFileDialog(QWidget* owner, const QString& initialPath, QString& file, const QString& title,
                  const QString& filter, const QString& defaultExtension, bool save) {
  QFileDialog dialog(owner, title,
                     QString::fromStdString(FileDialogStartFolder(initialPath.toStdString())),
                     filter);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog.setDefaultSuffix(defaultExtension);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  file = dialog.selectedFiles().constFirst();
  FileDialogChosen(file.toStdString(), save);
  return 1;
}

}  // namespace kestrin
