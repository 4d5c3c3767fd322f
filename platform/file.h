#pragma once
// Files opened the way the system's shared files expect: Windows access, share mode and creation
// disposition, with share modes emulated by flock(2), and only ever the regular file meant.
//
// A name's folder is reached through platform/shared_path.h, and the name itself first with O_PATH
// and O_NOFOLLOW, which opens nothing: fstat then decides, and anything but a regular file with a
// single name (a link, a folder, a FIFO, a socket, a device, a hard link to a file elsewhere) is
// refused as access denied (5), with the reason reported, without ever having been opened. Only
// the very file that was checked is then opened (never as a controlling terminal). A file created
// exclusively is new and is opened at once. The descriptor handed out blocks.
//
// A handle with write access whose share mode denies writing takes flock(LOCK_EX|LOCK_NB) right
// after it is opened; a conflict is a sharing violation (32) that the caller may retry. Readers
// take no lock, so they never wait and are never waited for. flock locks belong to the open file
// description, so two threads of one process exclude each other just as two processes do.

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "platform/creation_policy.h"
#include "platform/unique_fd.h"

namespace kestrin::platform {

inline constexpr uint32_t kGenericRead = 0x80000000u;
inline constexpr uint32_t kGenericWrite = 0x40000000u;

inline constexpr uint32_t kFileShareRead = 0x1;
inline constexpr uint32_t kFileShareWrite = 0x2;
inline constexpr uint32_t kFileShareDelete = 0x4;

// Creation dispositions, with their Windows values.
inline constexpr uint32_t kCreateNew = 1;
inline constexpr uint32_t kCreateAlways = 2;
inline constexpr uint32_t kOpenExisting = 3;
inline constexpr uint32_t kOpenAlways = 4;
inline constexpr uint32_t kTruncateExisting = 5;

// Mode of files created without the policy (the umask applies).
inline constexpr mode_t kDefaultFileMode = 0666;

// One try at opening `path` (UTF-8). Returns 0 with `out` holding the descriptor, or the Windows
// error. `existed` tells whether the file was there before (meaningful for create-always and
// open-always). Create-always and truncate-existing empty the file only once the lock is held.
uint32_t FileOpenOnce(const std::string& path, uint32_t access, uint32_t shareMode,
                      uint32_t disposition, mode_t createMode, UniqueFd& out, bool& existed);

// Opens `name` inside the open folder `folderFd` with `flags` (O_RDONLY, O_WRONLY or O_RDWR, with
// O_CREAT and O_EXCL as wanted; a created file gets createMode, and with kSharedFileMode the
// creation rule whole: the shared group and that mode whatever the umask): only a regular file with
// a single name is opened, as above; anything else is refused (5) and reported under `path`.
// Returns 0 with `out` holding the descriptor, blocking, and its status in *st when st is given; or
// the Windows error (2 when the name does not exist, 80 when O_EXCL found it).
uint32_t FileOpenAt(int folderFd, const std::string& name, int flags, mode_t createMode,
                    const std::string& path, UniqueFd& out, struct stat* st = nullptr);

// Whether `name` in `folderFd` is still the file open as `fd` (a writer that waited may hold a
// file that was replaced meanwhile).
bool FileStillNamed(int folderFd, const std::string& name, int fd);

// Renames the file that the caller holds open (and locked) as `heldFd` from `path` to `newName`
// in the same folder, provided `path` still names it. Whatever stands at newName is replaced
// without being followed. Returns 0, or the Windows error (32 when `path` names another file).
uint32_t FileRenameHeld(const std::string& path, int heldFd, const std::string& newName);

// Deletes the name `path` (a link as the link itself), its folder reached by the shared-folder
// walk. Returns 0, or the Windows error (2 when there was nothing to delete).
uint32_t FileDelete(const std::string& path);

// The time `path` was last written, in seconds since 1970 (of a link the link's own), its folder
// reached by the shared-folder walk. Returns 0, or the Windows error (2 when there is no such
// name).
uint32_t FileModifiedTime(const std::string& path, int64_t& seconds);

// Deletes `path` provided it still names the file the caller holds open (and locked) as heldFd.
// Returns 0, or the Windows error (32 when `path` names another file now).
uint32_t FileDeleteHeld(const std::string& path, int heldFd);

// Moves the name `path` (a link as the link itself, never followed) into the folder `folder` under
// the same name, both folders reached by the shared-folder walk; whatever stands at the new name
// is never replaced. Returns 0, or the Windows error (2 when there was nothing to move, 80 when
// the new name is taken).
uint32_t FileMoveToFolder(const std::string& path, const std::string& folder);

// Whether this process may make files in `folder` (UTF-8), reached by the shared-folder walk: a
// file is made there and removed again. It is an unnamed file where the file system has them, so
// that nothing is left behind whatever becomes of the process; elsewhere it is named as a killed
// replace's temporary file is, which the removal of leftovers at the next start takes away.
// Returns 0, or the Windows error with the errno in the thread's last error (a read-only file
// system is 5 with EROFS).
uint32_t FolderWriteCheck(const std::string& folder);

// The folder part of a path ("." when there is none).
std::string ParentFolder(const std::string& path);

}  // namespace kestrin::platform
