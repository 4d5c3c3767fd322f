#pragma once
// Listing a folder inside the Smart folder, which any member of the group may change: every name
// is looked at as it stands, so a link is seen as a link and never followed, and the caller
// enters a sub-folder only through a descriptor opened with O_NOFOLLOW.

#include <sys/stat.h>

#include <string>
#include <vector>

namespace kestrin {

// One name in a folder, with what stands there.
struct SmartFolderEntry {
  std::string name;
  struct stat st;
};

// The names in the open folder `folderFd` ("." and ".." left out); none when it cannot be listed.
std::vector<SmartFolderEntry> SmartFolderEntries(int folderFd);

}  // namespace kestrin
