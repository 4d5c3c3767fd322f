#pragma once
// Deleting and moving the engine's stored files in the shared folders.
//
// Every folder here is writable by the group "kestrin" while the engine runs as root, so any
// member may have put a link, a FIFO or a folder where a stored file is expected, or a link where
// a folder is expected. Folders are therefore reached by the shared-folder walk
// (platform/shared_path.h), and every name is deleted, judged or moved relative to the folder
// reached: a link is deleted as the link itself and never followed, and nothing outside the
// shared tree is ever touched.

#include <span>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace kestrin {

// A folder reached once by the shared-folder walk and held open for work on many names in it:
// listed by one read, its names deleted relative to it, with no walk from the root for each.
class HeldFolder {
 public:
  // False when the folder cannot be reached (missing, or behind a link others may have put).
  bool Open(const std::u16string& folder);
  // The names of its entries, of every kind but "." and "..", from one read of the folder; false
  // when it cannot be listed.
  bool Names(std::vector<std::string>& names) const;
  // Deletes a name in it, a link as the link itself; a folder at the name stays. False when
  // nothing was deleted.
  bool Delete(const std::string& name) const;

 private:
  platform::UniqueFd fd_;
};

// Deletes each of `names` in `folder`. Missing names, folders at a name and failures are ignored.
void NamesDeleteIn(const std::u16string& folder, std::span<const std::string> names);

// Empties the folder with all its sub-folders and removes it. A folder that is a link, or is
// reached through a link that others may have put on the way, is left alone.
void FolderTreeRemove(const std::u16string& folder);

// Moves every regular file of folder `from` into folder `to`, replacing a file of the same name
// there (a link, a FIFO or a folder in `from` is not moved). Both must be real folders reached by
// the walk. Returns true when every regular file was moved (also when `from` does not exist).
bool FolderFilesMove(const std::u16string& from, const std::u16string& to);

}  // namespace kestrin
