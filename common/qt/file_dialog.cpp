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
  FileDialogLabelsName(dialog);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return 0;
  file = dialog.selectedFiles().constFirst();
  FileDialogChosen(file.toStdString(), save);
  return 1;
}

void FileDialogLabelsName(QFileDialog& dialog) {
  // Qt's own dialog labels itself in English; the manager speaks Japanese everywhere else. (A
  // desktop's own dialog, where there is one, speaks the desktop's language.)
  const bool save = dialog.acceptMode() == QFileDialog::AcceptSave;
  dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf16(u"ファイルの場所(&I):"));
  dialog.setLabelText(QFileDialog::FileName, QString::fromUtf16(u"ファイル名(&N):"));
  dialog.setLabelText(QFileDialog::FileType, QString::fromUtf16(u"ファイルの種類(&T):"));
  dialog.setLabelText(QFileDialog::Accept, QString::fromUtf16(save ? u"保存(&S)" : u"開く(&O)"));
  dialog.setLabelText(QFileDialog::Reject, QString::fromUtf16(u"キャンセル"));
}

}  // namespace kestrin
