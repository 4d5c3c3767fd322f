#pragma once
// The one access rule for everything either program creates in the shared folders and in the run
// folder: the owner and the members of the group "kestrin" may read and write it, nobody else may.
// Folders carry the set-group-id bit, so files, sockets and folders created inside inherit the
// group without each creator changing it. Without a "kestrin" group, objects keep the creator's
// group; the modes still shut everyone else out.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace kestrin::platform {

inline constexpr mode_t kPolicyUmask = 007;
inline constexpr mode_t kSharedFolderMode = 02770;
// Files and sockets created under the policy: read and write for the owner and the group.
inline constexpr mode_t kSharedFileMode = 0660;
inline constexpr char kSharedGroupName[] = "kestrin";

// Sets the process umask to kPolicyUmask, so that nothing either program creates is open to
// others even where a creator passes a wider mode (the umask it replaces still gives the folders
// that PolicyMakeLevelsAbove makes outside the shared ones their mode). Call it first thing in
// main, before any thread.
void CreationPolicyApply();

// The id of the group "kestrin", or nothing when the group does not exist. Looked up once.
std::optional<gid_t> SharedGroup();

// Tests only: pretend the shared group is `group` (nothing: no such group). ResetSharedGroupForTest
// goes back to the real lookup.
void SetSharedGroupForTest(std::optional<gid_t> group);
void ResetSharedGroupForTest();

// Whether a user may use what the policy shares: root, this process's own user, or a member of
// the shared group (by primary group `gid` or by the group list of the user's account). Peers and
// senders whose user the kernel names are checked with it.
bool PolicyUserAllowed(uid_t uid, gid_t gid);

// The account of `uid`: its name and primary group, read with the reentrant call so that any
// thread may ask. False when the system's user database has no such account.
bool AccountOf(uid_t uid, std::string& name, gid_t& primaryGroup);

// Gives an object that this process has just created the shared group (when it exists and the
// process may give it) and `mode`. Returns 0 or the Windows error of the mode change.
uint32_t PolicyApplyToFd(int fd, mode_t mode);
// The same for a bound socket's file, which has no descriptor of its own. A link at `path` is not
// followed and anything but a socket is left alone (5).
uint32_t PolicyApplyToPath(const std::string& path, mode_t mode);

// Creates one folder with kSharedFolderMode and the shared group, its parent reached by the
// shared-folder walk (platform/shared_path.h). Returns 0, or the Windows error: 183 when something
// already exists at `path`, 3 when its parent is missing, 5 when a link on the way is refused.
uint32_t PolicyMakeFolder(const std::string& path);

// Creates every missing folder above `path`, from the first below the root down; folders that
// exist are left as they are. Only a level made inside a shared folder takes the shared rule (with
// PolicyMakeFolder); any other is the process user's own, with the user's group, so that a user's
// ~/.local, say, is never handed to the group: root's are 0755, so that the group's members reach
// the shared folders below them whatever umask root started with, and a user's take the mode from
// the umask the program started with. Returns 0 or the Windows error of the level that could not
// be made.
uint32_t PolicyMakeLevelsAbove(const std::string& path);

// Hands the existing folder `path` to the shared rule when the member of the shared group who
// configured it (`configuredBy`: the configuration file's owner) made it for the programs by
// hand: it is that member's, reached without a link at its own name, and holds nothing but what
// the programs make there (empty, as mkdir made it, or with the manager's files and links). It
// then gets the shared group and kSharedFolderMode, and the files this process made in it before
// (its own, with the creation rule's modes) get the group; nothing else does. A folder left as it
// is gets the reason in `why`. Nothing changes without a shared group. Returns 0 (with `repaired`
// telling whether anything changed) or the Windows error.
uint32_t PolicyFolderRepair(const std::string& path, std::optional<uid_t> configuredBy,
                            bool& repaired, std::string& why);

// What keeps this process from writing the shared file `path` (UTF-8), for a message that names
// it and its fix: the file when this process may not write it, else its folder when this process
// may not make files there (a whole-file replace needs both), with the owner's and group's names
// (their numbers when they have none) and the mode; and whether this process is in the shared
// group at all (a member added to it only since logging in is not). Nothing when the kernel lets
// this process write both, so that a failure for another reason is not told as one of rights.
struct WriteRefusal {
  std::string path;  // the file or the folder that refuses
  bool folder = false;
  std::string owner;
  std::string group;
  mode_t mode = 0;
  bool inSharedGroup = false;
};
std::optional<WriteRefusal> PolicyWriteRefusal(const std::string& path);

// Whether `path` names a folder (following links).
bool IsFolder(const std::string& path);

}  // namespace kestrin::platform
