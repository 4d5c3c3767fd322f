#pragma once
// The engine's folders at its start: whether the data folder (ProjectLocation) is new, its Devs
// folder, which start-up makes when it is missing, and whether each folder the engine writes can
// be written. What is found decides whether the stored data is reset
// (engine/service/settings_load.h): a data folder moved out of the engine's reach must never be
// taken for a new one, and a folder the engine cannot write must stop the start before anything
// is changed, instead of every later write failing unseen.

#include <cstdint>
#include <string>

#include "engine/service/settings_load.h"

namespace kestrin {

// Whether the data folder holds nothing yet: it is missing, or an empty folder. A folder that
// cannot be looked into counts as holding something, so that it never leads to a reset.
bool DataFolderIsNew();

// What made a step on a folder fail: the thread's last error as it stood right after the step.
struct FolderTrouble {
  uint32_t error = 0;   // the Windows error
  int err = 0;          // the errno it came from, 0 when none
  std::string refusal;  // the link the shared-folder walk refused, when that was the cause
};
FolderTrouble FolderTroubleNow();

// Why a step on a folder failed, for the log: the system's text of the errno, or the refused link.
std::u16string FolderTroubleText(const FolderTrouble& trouble);

// What mends it where the file system is read-only, as the service's unit makes every folder it
// does not name: the drop-in that lets the unit write `dropInFolder` (which a unit needs to exist,
// so a folder that could not be made is to be made first). Empty for any other cause.
std::u16string FolderTroubleMend(const FolderTrouble& trouble, const std::u16string& dropInFolder,
                                 bool unmade = false);

// Makes the Devs folder when it is missing, and says in *found what there was: kPresent,
// kNewDataFolder (missing in a new data folder) or kMissing. Returns 0, or, when it cannot be
// made, the code of the make with its Windows error in *errOut and its reason in *why, and the
// folder, the reason and its mend in the engine's log and the system log: nothing may then be
// reset, since the stored data is not gone, only out of the engine's reach.
int DevsFolderPrepare(bool dataFolderNew, DevsFolderFound* found, uint32_t* errOut,
                      std::u16string* why);

// Tries to make a file in `folder` (platform FolderWriteCheck). True when it could; otherwise
// false, with the Windows error in *errOut and the reason in *why, and the folder, the reason and
// its mend (the drop-in for `dropInFolder` where the file system is read-only) in the engine's log
// and the system log. `made` is what making the folder found, which is the reason when it is
// missing.
bool FolderWritable(const std::u16string& folder, const std::u16string& dropInFolder,
                    const FolderTrouble& made, uint32_t* errOut, std::u16string* why);

}  // namespace kestrin
