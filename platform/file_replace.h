#pragma once
// Whole-file replace: the new contents go to a sibling temporary file, are flushed to disk and
// renamed over the target, so that neither a reader nor a crash ever sees a short file.
//
// The writers' lock of the target is held from before anything is written until after the
// rename, also when the target does not exist yet: then an empty file, locked before it takes the
// target's name, stands in for it, so a writer that comes meanwhile (an append, another replace)
// waits and goes after the replace instead of being overwritten by it. A crash in between leaves
// that empty file, which readers take for a file without records.
//
// Temporary files are named ".<name>.<pid>.<n>.tmp" beside the target and are locked while they
// are written. A writer that was killed leaves its temporary file behind; ReplaceLeftoversRemove
// takes such files away again.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/unique_fd.h"

namespace kestrin::platform {

// Where a replace failed, so that the caller can tell a failed open from a failed write.
enum class ReplaceStage {
  kLock,    // reaching, opening, creating or locking the target
  kCreate,  // creating the temporary file or giving it its mode
  kWrite,   // writing or flushing the new contents, or renaming them into place
};

// What a replace should give the new file.
struct ReplaceOptions {
  // Mode of the new file, whether the target existed or not, with the shared group when there is
  // one (else the old file's group): what an earlier writer gave the old file is not kept.
  mode_t createMode = 0660;
  // The contents hold a secret (a password): the new file never has rights for others, gets the
  // shared group (or, when it cannot, no rights for its group either), and has its final mode
  // before the first byte is written.
  bool secret = false;
};

// One try at replacing the whole contents of `path` (UTF-8) with `size` bytes of `data`. Returns
// 0, or the Windows error with `failedAt` naming the stage; a sharing violation (32) means that
// another writer holds the file and the caller may try again. `existed` tells whether the target
// was there before. Whatever the failure, the old file is left as it was.
uint32_t FileReplaceOnce(const std::string& path, const void* data, size_t size,
                         const ReplaceOptions& options, bool& existed, ReplaceStage& failedAt);

// What an update does with the contents it was given.
enum class FileUpdate {
  kKeep,     // leave the file as it is
  kReplace,  // replace it with the changed contents
  kDelete,   // remove it
};
// Reads the whole contents and changes them in place.
using FileUpdateChange = std::function<FileUpdate(std::string& contents)>;

// One try at a read-change-write of the existing file `path` under its writers' lock: the lock is
// taken before the file is read and let go only after the changed contents replaced it (as
// FileReplaceOnce writes them) or the file was removed, so that no writer's contents written in
// between are lost. A missing file is not created: 2. A file longer than `maxBytes` is left alone:
// 122. Otherwise as FileReplaceOnce.
uint32_t FileUpdateOnce(const std::string& path, size_t maxBytes, const FileUpdateChange& change,
                        const ReplaceOptions& options, ReplaceStage& failedAt);

// A replace written ahead of its rename, for a caller that holds a lock of its own over the
// decision to write (the engine's DataLock over its lists): the new contents go to a temporary
// file beside the target and are flushed to disk before that lock is needed, and CommitOnce takes
// the target's writers' lock, asks whether the target is still the file the contents were made
// from, and renames them over it. The caller's own lock is then held for a rename, not for
// writing and flushing tens of megabytes. Only an existing target is replaced so.
class ReplaceAhead {
 public:
  ReplaceAhead() = default;
  ReplaceAhead(const ReplaceAhead&) = delete;
  ReplaceAhead& operator=(const ReplaceAhead&) = delete;
  // Contents written and not renamed into place are removed.
  ~ReplaceAhead();

  // Writes and flushes `size` bytes of `data` meant for `path` (UTF-8), with the mode and group a
  // replace gives. Returns 0, or the Windows error with `failedAt` naming the stage. Contents
  // written before and not renamed are removed first.
  uint32_t Write(const std::string& path, const void* data, size_t size,
                 const ReplaceOptions& options, ReplaceStage& failedAt);

  // One try at renaming the contents written over the target, under its writers' lock, when
  // `unchanged()` says that the target is still the file they were made from. `committed` tells
  // whether they were renamed: false when `unchanged()` said no or the target is gone, which
  // leaves the target as it is. Returns 0, or the Windows error with `failedAt` naming the stage; a
  // sharing violation (32) means that another writer holds the target and the caller may try again.
  uint32_t CommitOnce(const std::function<bool()>& unchanged, bool& committed,
                      ReplaceStage& failedAt);

 private:
  void Abandon();

  std::string path_;
  std::string name_;
  std::string temp_;  // the temporary file's name, empty when there is none
  UniqueFd folder_;
  UniqueFd file_;  // the temporary file, locked while it lives
};

// Tests only: a function called at two points of every replace and update, so that a test can run a
// second writer while the lock is held or kill the writer before the rename. Null removes it.
enum class ReplacePoint {
  kLocked,   // the target's lock is held, nothing is written yet
  kFlushed,  // the new contents are flushed, the rename comes next
};
void SetReplaceHookForTest(void (*hook)(ReplacePoint));

// A new name of a temporary file of this process for `name`, which ReplaceLeftoversRemove takes
// away once this process no longer runs.
std::string ReplaceTempName(const std::string& name);

// Whether `name` is the name of a replace's temporary file; *pid receives the writer's process id.
bool IsReplaceTempName(std::string_view name, pid_t* pid);

// Removes the temporary files that killed writers left in `folder` (UTF-8) and in its
// sub-folders: files with a temporary file's name whose writer no longer runs and that nobody
// holds locked. Links are never followed. Call it at a program's start, holding its
// single-instance lock. Returns the number of files removed.
size_t ReplaceLeftoversRemove(const std::string& folder);

}  // namespace kestrin::platform
