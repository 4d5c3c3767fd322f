#include "engine/store/folder_wipe.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/shared_path.h"
#include "platform/unique_fd.h"
#include "platform/win_error.h"

namespace kestrin {

void FolderWipe(const PathArg& folder) {
  std::string path;
  if (!folder.ToUtf8(path)) return;
  // The path is walked folder by folder by the shared-path rule, so a folder above Tmp that a
  // member swapped for a link leads nowhere, and Tmp itself is never a link. Every entry is then
  // judged and deleted relative to the folder reached, so a link swapped in meanwhile is not
  // followed either.
  platform::UniqueFd reached;
  if (platform::SharedFolderOpenNoLink(path, reached) != platform::kErrorSuccess) return;
  platform::UniqueFd listing = platform::SharedFolderForListing(reached.Get());
  if (!listing) return;
  const int fd = listing.Get();
  DIR* dir = ::fdopendir(fd);
  if (dir == nullptr) return;
  listing.Release();
  while (const dirent* entry = ::readdir(dir)) {
    struct stat st {};
    if (::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) ::unlinkat(fd, entry->d_name, 0);
  }
  ::closedir(dir);
}

}  // namespace kestrin
