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

namespace kestrin {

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
