#pragma once
// The data folder (ProjectLocation) at the engine's start: whether it is new, and its Devs folder,
// which start-up makes when it is missing. What is found decides whether the stored data is reset
// (engine/service/settings_load.h): a data folder moved out of the engine's reach must never be
// taken for a new one.

#include <cstdint>

#include "engine/service/settings_load.h"

namespace kestrin {

// Whether the data folder holds nothing yet: it is missing, or an empty folder. A folder that
// cannot be looked into counts as holding something, so that it never leads to a reset.
bool DataFolderIsNew();

// Makes the Devs folder when it is missing, and says in *found what there was: kPresent,
// kNewDataFolder (missing in a new data folder) or kMissing. Returns 0, or, when it cannot be
// made, the code of the make with its Windows error in *errOut, and the folder and the reason in
// the engine's log and the system log (a read-only file system, as the service's unit makes every
// folder it does not name, is told with the drop-in that mends it): nothing may then be reset,
// since the stored data is not gone, only out of the engine's reach.
int DevsFolderPrepare(bool dataFolderNew, DevsFolderFound* found, uint32_t* errOut);

}  // namespace kestrin
