#pragma once
// How a name in the shared folders is reached without letting somebody else's name lead elsewhere.
//
// Every shared folder is writable by the whole group "kestrin" and the engine runs as root, so any
// member can put a symbolic link, a FIFO, a socket or a hard link where a program expects its
// file or one of its folders, and can make folders of their own inside the shared ones. A path is
// therefore walked one folder at a time, and a link on the way is followed only where nobody but
// root or the program's own user can have put it: in a folder that they own and nobody else may
// write, or in a sticky folder of theirs when they also own the link. Above the first folder on
// the way that others may write, the owner of a folder counts as well: those folders are where
// the administrator keeps the shared ones (so a configured folder may itself be a link in a
// folder that only its owner and root can change). A link that is followed has its target walked
// by the same rule, never left to the kernel, and a link of a user other than root and the
// program's own leads only to a folder of that user's own. The last name is then opened relative to
// the folder reached, never following a link, and the caller checks what it found.
//
// Every refusal is reported with its reason: to the system log (ident "kestrin") and to the sink
// a program installs for its own log; the same name with the same reason once a minute at most,
// and at most 20 names a minute in all (the rest are counted, and the count is reported with the
// first report of a later minute), so that no number of refused names can flood a log.

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace kestrin::platform {

// Splits a UTF-8 path into its folder ("." when it has none, "/" for the root) and its last name.
// False when there is no usable last name (empty, ".", ".." or a path ending in '/').
bool PathSplit(const std::string& path, std::string& folder, std::string& name);

// Opens the folder `folder` names by the walk above. Returns 0 with `out` holding a descriptor
// usable with the *at functions (opened with O_PATH), or the Windows error: 3 when a level is
// missing or not a folder (or links lead round in circles), 5 when a link on the way is refused
// (reported, and LastRefusalText names it).
uint32_t SharedFolderOpen(const std::string& folder, UniqueFd& out);

// The same, for a folder that is itself a name in a shared folder: a link at `folder` is refused
// as well (5, reported).
uint32_t SharedFolderOpenNoLink(const std::string& folder, UniqueFd& out);

// A descriptor of the open folder `folderFd` that can list it (O_RDONLY), or an invalid one.
UniqueFd SharedFolderForListing(int folderFd);

// Opens with `flags` (O_RDONLY, O_RDWR, ...; always without waiting and never as a controlling
// terminal) the very file that `reached`, a descriptor opened with O_PATH, holds, once the caller
// has checked its status `checked` (a regular file, say): through the descriptor's name under
// /proc, which names that file and no path, so nothing swapped in meanwhile is opened. Invalid,
// with the thread's last error set, when it cannot be opened (50 without /proc: never 2, since the
// file is there) or is no longer the file checked.
UniqueFd ReachedFileOpen(int reached, const struct stat& checked, int flags = O_RDONLY);

// Permissions that EveryUserMay asks about, as the mode bits of each class give them.
inline constexpr unsigned kMayRead = 04;
inline constexpr unsigned kMaySearch = 01;

// Whether every user of the machine may read (kMayRead) or search (kMaySearch) what `fd` holds
// (any descriptor, O_PATH too; its status `st`): the owner's, the group's and the others' bits all
// grant it, and so does every entry of its access control list, which the kernel is asked for, so
// that a list denying one user, or group bits narrower than the others' (a 0604 file: its group's
// members may not read it), count. False when the list cannot be read.
bool EveryUserMay(int fd, const struct stat& st, unsigned permission);

// Whether the system's /proc is there (its folder of this process's descriptors), through which
// ReachedFileOpen opens what was reached.
bool ProcFolderUsable();

// Why not every user of the machine may reach the file that `reached` (an O_PATH descriptor, its
// status `checked`) holds, or null when every user may: every folder on its way from the root, as
// the system names that way now, must let every user through (EveryUserMay). For a file reached
// through a link that a member may have placed: root follows the link where the member could not,
// so the file's own rights alone say nothing.
const char* ReachedFileFoldersClosed(int reached, const struct stat& checked);

// What a file of mode `mode` is, for the log: "a symbolic link", "a FIFO", "a folder", ...
const char* FileKindText(mode_t mode);

// Reports a refused name with its reason, sets the thread's last error to 5 and returns 5.
uint32_t SharedNameRefused(std::string_view path, std::string_view reason);

// Whether the thread's last error is such a refusal (and not a system call's access denied).
bool LastErrorIsRefusal();

// "<path>: it is <reason>" of the thread's last refusal, whether or not it was reported.
const std::string& LastRefusalText();

// Tests only: forgets every report made; moves the clock of the reports on by `by`.
void RefusalReportsResetForTest();
void RefusalReportsAdvanceForTest(std::chrono::seconds by);

// The program's own log for refusals (besides the system log). A count of refusals left out is
// given with an empty path and the whole text as the reason. The sink must not itself open a
// shared file through this layer's refusals again; a refusal met while the sink runs on the same
// thread goes to the system log only. Null removes it.
using RefusalSink = void (*)(std::string_view path, std::string_view reason);
void SetRefusalSink(RefusalSink sink);

}  // namespace kestrin::platform
