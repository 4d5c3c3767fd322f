#include "common/file_dialog_folder.h"

#include <sys/stat.h>

#include "common/system_query.h"
#include "platform/codepage.h"

namespace kestrin {

std::string LastDialogFolder;

namespace {

std::string FolderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

std::string FileDialogStartFolder(const std::string& initialPath) {
  struct stat st {};
  if (!initialPath.empty() && ::stat(initialPath.c_str(), &st) == 0) {
    return S_ISDIR(st.st_mode) ? initialPath : FolderOf(initialPath);
  }
  if (LastDialogFolder.empty()) {
    LastDialogFolder = platform::Utf16ToUtf8(SpecialFolderPath(kCsidlPersonal));
  }
  return LastDialogFolder;
}

void FileDialogChosen(const std::string& chosenFile, bool save) {
  if (!save && !chosenFile.empty()) LastDialogFolder = FolderOf(chosenFile);
}

}  // namespace kestrin
