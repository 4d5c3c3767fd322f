#include "common/qt/file_dialog.h"

#include <QComboBox>
#include <QFileDialog>
#include <QLabel>

#include "common/file_dialog_folder.h"
#include "common/qt/file_dialog_list.h"
#include "common/qt/file_dialog_texts.h"

namespace kestrin {

std::unique_ptr<QFileDialog> FileDialogMake(QWidget* owner, const QString& initialPath,
                                            const QString& title, const QString& filter,
                                            const QString& defaultExtension, bool save) {
  FileDialogTextsInstall();
  auto dialog = std::make_unique<QFileDialog>(
      owner, title, QString::fromStdString(FileDialogStartFolder(initialPath.toStdString())),
      filter);
  dialog->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  dialog->setDefaultSuffix(defaultExtension);
  dialog->setProxyModel(new FileDialogList(dialog.get()));
  FileDialogLabelsName(*dialog);
  return dialog;
}

int RunFileDialog(QWidget* owner, const QString& initialPath, QString& file, const QString& title,
                  const QString& filter, const QString& defaultExtension, bool save) {
  const std::unique_ptr<QFileDialog> dialog =
      FileDialogMake(owner, initialPath, title, filter, defaultExtension, save);
  if (dialog->exec() != QDialog::Accepted || dialog->selectedFiles().isEmpty()) return 0;
  file = dialog->selectedFiles().constFirst();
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
  // Qt gives only the name's label its field; a label without one draws its "&" as it stands.
  // The names are those of Qt's own dialog form.
  const std::pair<const char*, const char*> buddies[] = {{"lookInLabel", "lookInCombo"},
                                                         {"fileTypeLabel", "fileTypeCombo"}};
  for (const auto& [labelName, fieldName] : buddies) {
    auto* label = dialog.findChild<QLabel*>(QLatin1String(labelName));
    auto* field = dialog.findChild<QComboBox*>(QLatin1String(fieldName));
    if (label != nullptr && field != nullptr) label->setBuddy(field);
  }
}

}  // namespace kestrin
