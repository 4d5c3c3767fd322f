#pragma once
// The manager's open and save dialogs, opening in the folder that common/file_dialog_folder.h
// chooses. An open dialog only offers files that exist. Where Qt draws the dialog itself, it
// speaks the manager's language (common/qt/file_dialog_texts.h, common/qt/file_dialog_list.h)
// and the keys of its labels reach their fields.

#include <QString>
#include <memory>

class QFileDialog;
class QWidget;

namespace kestrin {

// The dialog as RunFileDialog shows it. `filter` is in Qt's form ("CSV (*.csv)"); its first entry
// is selected. A save with no extension typed gets `defaultExtension`.
std::unique_ptr<QFileDialog> FileDialogMake(QWidget* owner, const QString& initialPath,
                                            const QString& title, const QString& filter,
                                            const QString& defaultExtension, bool save);

// Shows the dialog; `file` receives the chosen file. Returns 1 when the user chose a file, else 0.
int RunFileDialog(QWidget* owner, const QString& initialPath, QString& file, const QString& title,
                  const QString& filter, const QString& defaultExtension, bool save);

// Names the labels and buttons of Qt's own dialog in Japanese, by the dialog's accept mode, and
// gives each label's key its field.
void FileDialogLabelsName(QFileDialog& dialog);

}  // namespace kestrin
