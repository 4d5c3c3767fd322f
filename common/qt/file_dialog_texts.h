#pragma once
// The texts of Qt's own file dialog in the manager's language. The dialog asks the application's
// translators for each of its texts (tool tips, menu items, questions, the heads of its list, the
// type of a folder) by the asking class and the English text; the manager's translator answers
// the ones the dialog shows from the manager's string table, and leaves every other text of Qt
// as it is. The texts of the list that Qt does not ask for (a file's type, size and date) are the
// list model's (common/qt/file_dialog_list.h).

#include <QString>
#include <cstdint>

namespace kestrin {

// The file dialog's texts in the manager's string table (resources/strings/manager.tsv).
enum FileDialogTextId : uint32_t {
  kFileDialogHeadName = 2600,
  kFileDialogHeadSize = 2601,
  kFileDialogHeadType = 2602,
  kFileDialogHeadDate = 2603,
  kFileDialogTypeFolder = 2604,
  kFileDialogTypeSuffixed = 2605,  // a file of a suffix: "%s ファイル"
  kFileDialogTypeFile = 2606,      // a file without a suffix
  kFileDialogTypeDrive = 2607,
  kFileDialogComputer = 2608,
  kFileDialogBack = 2609,
  kFileDialogForward = 2610,
  kFileDialogParent = 2611,
  kFileDialogNewFolderTip = 2612,
  kFileDialogListView = 2613,
  kFileDialogDetailView = 2614,
  kFileDialogRename = 2615,
  kFileDialogDelete = 2616,
  kFileDialogShowHidden = 2617,
  kFileDialogNewFolder = 2618,
  kFileDialogReplaceQuestion = 2619,  // "%1" is the file's name
  kFileDialogFileMissing = 2620,
  kFileDialogFolderMissing = 2621,
  kFileDialogDeleteProtected = 2622,
  kFileDialogDeleteQuestion = 2623,
  kFileDialogDeleteFailed = 2624,
  kFileDialogRecentPlaces = 2625,
  kFileDialogYes = 2626,
  kFileDialogNo = 2627,
  kFileDialogAllFiles = 2628,  // the filter that shows every file: "... (*)"
};

// The text of `id` from the string table.
QString FileDialogText(FileDialogTextId id);

// Puts the manager's translator of the file dialog's texts into the application, once; later
// calls do nothing. GUI thread, with the application made.
void FileDialogTextsInstall();

}  // namespace kestrin
