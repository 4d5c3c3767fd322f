#include "engine/store/stored_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "common/path_arg.h"
#include "common/security.h"
#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

using platform::UniqueFd;

bool Utf8Of(const std::u16string& path, std::string& out) {
  return !path.empty() && PathArg(path).ToUtf8(out);
}

}  // namespace

bool HeldFolder::Open(const std::u16string& folder) {
  std::string path;
  fd_ = UniqueFd();
  return Utf8Of(folder, path) && platform::SharedFolderOpen(path, fd_) == 0;
}

bool HeldFolder::Names(std::vector<std::string>& names) const {
  names.clear();
  UniqueFd listFd = platform::SharedFolderForListing(fd_.Get());
  if (!listFd) return false;
  DIR* list = ::fdopendir(listFd.Release());
  if (list == nullptr) return false;
  while (const dirent* entry = ::readdir(list)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(list);
  return true;
}

bool HeldFolder::Delete(const std::string& name) const {
  // unlinkat never follows the name it removes, and refuses a folder without AT_REMOVEDIR.
  return ::unlinkat(fd_.Get(), name.c_str(), 0) == 0;
}

void NamesDeleteIn(const std::u16string& folder, std::span<const std::string> names) {
  HeldFolder at;
  if (!at.Open(folder)) return;
  for (const std::string& name : names) at.Delete(name);
}

void FolderTreeRemove(const std::u16string& folder) {
  std::string path;
  if (!Utf8Of(folder, path)) return;
  uint32_t error = 0;
  // FolderDeleteFiles refuses a folder that is a link (or lies behind one): then nothing is
  // emptied, and the removal below fails on the link or on the folder that kept its files.
  if (FolderDeleteFiles(PathArg(folder + u"/*"), kFolderDeleteSubfolders, nullptr, &error) != 0) {
    return;
  }
  std::string parent, name;
  if (!platform::PathSplit(path, parent, name)) return;
  UniqueFd at;
  if (platform::SharedFolderOpen(parent, at) != 0) return;
  ::unlinkat(at.Get(), name.c_str(), AT_REMOVEDIR);
}

bool FolderFilesMove(const std::u16string& from, const std::u16string& to) {
  std::string fromPath, toPath;
  if (!Utf8Of(from, fromPath) || !Utf8Of(to, toPath)) return false;
  UniqueFd fromAt, toAt;
  const uint32_t opened = platform::SharedFolderOpenNoLink(fromPath, fromAt);
  if (opened == platform::kErrorPathNotFound) return true;  // nothing to move
  if (opened != platform::kErrorSuccess) return false;
  if (platform::SharedFolderOpenNoLink(toPath, toAt) != 0) return false;
  UniqueFd listFd = platform::SharedFolderForListing(fromAt.Get());
  if (!listFd) return false;
  DIR* list = ::fdopendir(listFd.Release());
  if (list == nullptr) return false;
  bool allMoved = true;
  while (const dirent* entry = ::readdir(list)) {
    struct stat st {};
    if (::fstatat(fromAt.Get(), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) continue;
    // A rename moves the name itself: nothing is opened, and whatever stands at the new name (a
    // link too) is replaced, never followed.
    if (::renameat(fromAt.Get(), entry->d_name, toAt.Get(), entry->d_name) != 0) allMoved = false;
  }
  ::closedir(list);
  return allMoved;
}

}  // namespace kestrin
