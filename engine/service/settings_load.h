#pragma once
// The start-up load of the settings record, with the rule for when stored data is reset.

#include <cstdint>

namespace kestrin {

// What the start found of the Devs data folder before it made the data folders.
enum class DevsFolderFound {
  kPresent,
  // Missing in a data folder (ProjectLocation) that was missing or empty: the data folder is new,
  // and the stored data of the installation folder is reset to go with it, unless no search
  // result was ever stored there.
  kNewDataFolder,
  // Missing beside other stored data (a folder removed by hand, a copy cut short): made anew, and
  // nothing is reset for it.
  kMissing,
};

// Loads KestrinBase.ctl from the installation folder into EngineSettings, at start. Stored data is
// reset only for a reason: the file is missing (a first start), or it was damaged (it is kept
// under the ".bad" suffix), or the data folder is new while the file exists beside stored search
// results (everything is reset and the record cleared, the installation's stored data first set
// aside, and the log says where). A new data folder beside no search result at all is a first
// start whose record the manager wrote: the record stays and the data folder gets its groups.
// Any other failure to read the file resets nothing and returns its negative code, with the Windows
// error in *errOut. A reset that fails (stored data that could not be deleted, a settings record
// that could not be written) returns the code of its first failure and sets *resetFailed. An empty
// site name is repaired and the record rewritten. Returns 0 when the record is in memory. The
// caller makes sure the Devs folder exists before it asks.
int EngineSettingsLoad(uint32_t now, DevsFolderFound devs, uint32_t* errOut,
                       bool* resetFailed = nullptr);

}  // namespace kestrin
