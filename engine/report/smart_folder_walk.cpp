#include "engine/report/smart_folder_walk.h"

#include <dirent.h>
#include <fcntl.h>

#include <string_view>

#include "platform/shared_path.h"
#include "platform/unique_fd.h"

namespace kestrin {

std::vector<SmartFolderEntry> SmartFolderEntries(int folderFd) {
  std::vector<SmartFolderEntry> entries;
  platform::UniqueFd listing = platform::SharedFolderForListing(folderFd);
  if (!listing) return entries;
  DIR* dir = ::fdopendir(listing.Get());
  if (dir == nullptr) return entries;
  const int fd = listing.Release();
  while (const dirent* entry = ::readdir(dir)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    SmartFolderEntry found{std::string(name), {}};
    if (::fstatat(fd, entry->d_name, &found.st, AT_SYMLINK_NOFOLLOW) == 0) {
      entries.push_back(std::move(found));
    }
  }
  ::closedir(dir);
  return entries;
}

}  // namespace kestrin
