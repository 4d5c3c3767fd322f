#pragma once
// The manager's open and save dialogs, opening in the folder that common/file_dialog_folder.h
// chooses. An open dialog only offers files that exist.

#include <QString>

class QFileDialog;
class QWidget;

namespace kestrin {

// Shows the dialog; `file` receives the chosen file. `filter` is in Qt's form ("CSV (*.csv)");
// its first entry is selected. A save with no extension typed gets `defaultExtension`. Returns 1
// when the user chose a file, else 0.
int RunFileDialog(QWidget* owner, const QString& initialPath, QString& file, const QString& title,
                  const QString& filter, const QString& defaultExtension, bool save);

// Names the labels and buttons of Qt's own dialog in Japanese, by the dialog's accept mode.
void FileDialogLabelsName(QFileDialog& dialog);

}  // namespace kestrin
