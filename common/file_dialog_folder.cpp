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

bool IsFolder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folder itself when it exists, else the nearest one above it that does. A dialog given a
// folder that is not there takes its last name for the file's name.
std::string ExistingFolder(std::string path) {
  while (!IsFolder(path)) {
    const std::string above = FolderOf(path);
    if (above == path) return "/";
    path = above;
  }
  return path;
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
  return ExistingFolder(LastDialogFolder);
}

void FileDialogChosen(const std::string& chosenFile, bool save) {
  if (!save && !chosenFile.empty()) LastDialogFolder = FolderOf(chosenFile);
}

}  // namespace kestrin
