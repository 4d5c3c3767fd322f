#include "common/qt/file_dialog_texts.h"

#include <QCoreApplication>
#include <QTranslator>
#include <cstring>

#include "common/res_string.h"

namespace kestrin {
namespace {

// A text of Qt as Qt asks for it: the asking class and the English text, letter for letter.
struct QtText {
  const char* context;
  const char* source;
  FileDialogTextId id;
};

constexpr QtText kQtTexts[] = {
    {"QFileSystemModel", "Name", kFileDialogHeadName},
    {"QFileSystemModel", "Size", kFileDialogHeadSize},
    {"QFileSystemModel", "Type", kFileDialogHeadType},
    {"QFileSystemModel", "Date Modified", kFileDialogHeadDate},
    {"QFileSystemModel", "Computer", kFileDialogComputer},
    {"QAbstractFileIconProvider", "Folder", kFileDialogTypeFolder},
    {"QAbstractFileIconProvider", "File", kFileDialogTypeFile},
    {"QAbstractFileIconProvider", "Drive", kFileDialogTypeDrive},
    {"QFileDialog", "Back", kFileDialogBack},
    {"QFileDialog", "Forward", kFileDialogForward},
    {"QFileDialog", "Parent Directory", kFileDialogParent},
    {"QFileDialog", "Create New Folder", kFileDialogNewFolderTip},
    {"QFileDialog", "List View", kFileDialogListView},
    {"QFileDialog", "Detail View", kFileDialogDetailView},
    {"QFileDialog", "&Rename", kFileDialogRename},
    {"QFileDialog", "&Delete", kFileDialogDelete},
    {"QFileDialog", "Show &hidden files", kFileDialogShowHidden},
    {"QFileDialog", "&New Folder", kFileDialogNewFolder},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", kFileDialogReplaceQuestion},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     kFileDialogFileMissing},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     kFileDialogFolderMissing},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     kFileDialogDeleteProtected},
    {"QFileDialog", "Are you sure you want to delete '%1'?", kFileDialogDeleteQuestion},
    {"QFileDialog", "Could not delete directory.", kFileDialogDeleteFailed},
    {"QFileDialog", "Recent Places", kFileDialogRecentPlaces},
    {"QFileDialog", "All Files (*)", kFileDialogAllFiles},
    // The buttons of the dialog's questions.
    {"QPlatformTheme", "&Yes", kFileDialogYes},
    {"QPlatformTheme", "&No", kFileDialogNo},
};

class FileDialogTranslator : public QTranslator {
 public:
  using QTranslator::QTranslator;

  QString translate(const char* context, const char* sourceText, const char*, int) const override {
    if (context == nullptr || sourceText == nullptr) return {};
    for (const QtText& text : kQtTexts) {
      if (std::strcmp(text.context, context) == 0 && std::strcmp(text.source, sourceText) == 0) {
        return FileDialogText(text.id);
      }
    }
    return {};  // not ours: Qt keeps its own text
  }

  bool isEmpty() const override { return false; }
};

}  // namespace

QString FileDialogText(FileDialogTextId id) {
  const std::u16string_view text = ResStringText(id);
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

void FileDialogTextsInstall() {
  // Owned by the application, which removes it when it ends.
  static const bool installed =
      QCoreApplication::installTranslator(new FileDialogTranslator(QCoreApplication::instance()));
  (void)installed;
}

}  // namespace kestrin
