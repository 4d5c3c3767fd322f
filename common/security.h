#pragma once
// Access rights of what the programs create, and folders made and emptied with them.
//
// The engine runs as a system service and the manager as a logged-on user, yet each must read and
// rewrite what the other creates. Every object either program creates therefore follows one rule:
// its owner and the group "kestrin" (the engine's account and the users allowed to run the
// manager) have full access, nobody else has any. Folders are set-group-id so that everything made
// inside them inherits the group.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "common/lib_error.h"
#include "common/path_arg.h"

namespace kestrin {

// Who receives full access. Every caller of both programs uses level 1.
enum DaclLevel : int {
  kDaclOwnerOnly = 0,  // the owner (and the system's administrator) only
  kDaclShared = 1,     // as 0, and the group "kestrin"
  // Levels 2 and 3 once opened objects to every local account; here they give level 1, so no
  // object is ever open to all.
  kDaclAll = 2,
  kDaclAllAndWeb = 3,
};

// What objects created under a level get.
struct SecurityBundle {
  mode_t folderMode = 0;
  mode_t fileMode = 0;         // files, sockets and lock files
  std::optional<gid_t> group;  // the group given to them, when it exists
};

// Fills `bundle` for `level`. Returns 1 (0 only for a null bundle).
int SecurityAttributesBuild(SecurityBundle* bundle, DaclLevel level);

// Gives an object the program created (a lock file, by its descriptor) the access of `level`.
// Returns 0, or -843 when its rights cannot be set (the Windows error is the thread's last error).
int KernelObjectGrantAccess(int fd, DaclLevel level);

// FolderCreate flags.
inline constexpr uint32_t kFolderCreateLevels = 0x1;  // create missing levels above the folder
// Any other bit: the path names a file; its folder is created instead.
inline constexpr uint32_t kFolderCreateForFile = 0x2;

// Creates a folder with the level-1 rights. Returns 0 created, -128 path not found (a missing
// level when levels are not created, or any failure while creating them), -132 access denied,
// -133 already exists, -130 any other error, -9 path null, empty or 260 units or more. *errOut
// receives the Windows error (0 on success, 183 with -133). Levels created before a failure stay.
int FolderCreate(const PathArg& path, uint32_t flags, uint32_t* errOut);

// FolderDeleteFiles flags.
inline constexpr uint32_t kFolderDeleteSubfolders = 0x1;  // empty and remove sub-folders too
inline constexpr uint32_t kFolderDeleteByExtension = 0x80000000u;

// Which files FolderDeleteFiles deletes. With kFolderDeleteByExtension: files whose name has no
// extension, and files whose extension (after the last '.') equals one of `extensions` without
// regard to ASCII case. Without it: files last written before `writtenBefore`, or every file when
// it is empty. A null filter is an empty one.
struct FolderDeleteFilter {
  std::vector<std::string> extensions;
  std::optional<std::time_t> writtenBefore;
};

// Deletes the files of the folder that `pattern` names ("<folder>/*", an absolute path with at
// least two '/'; anything else is -9) and, with kFolderDeleteSubfolders, empties and removes its
// sub-folders. Symbolic links are deleted as links and never followed, so nothing outside the
// folder is touched; a folder that is itself a link (or is reached through a link in a folder
// that others may change) is refused: -9, with 5 in *errOut and the refusal reported. What cannot
// be deleted is skipped; a sub-folder that keeps files stays; the folder itself is never removed.
// Returns 0 otherwise (a missing folder too, with its error in *errOut).
int FolderDeleteFiles(const PathArg& pattern, uint32_t flags, const FolderDeleteFilter* filter,
                      uint32_t* errOut);

}  // namespace kestrin
