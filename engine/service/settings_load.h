#pragma once
// The start-up load of the settings record, with the rule for when stored data is reset.

#include <cstdint>

namespace kestrin {

// Loads KestrinBase.ctl from the installation folder into EngineSettings, at start. Stored data is
// reset only for a reason: the file is missing (a first start), or it was damaged (it is kept
// under the ".bad" suffix), or the Devs folder was missing while the file exists (everything is
// reset and the record cleared). Any other failure to read the file resets nothing and returns
// its negative code, with the Windows error in *errOut. A reset that fails (stored data that could
// not be deleted, a settings record that could not be written) returns the code of its first
// failure and sets *resetFailed. An empty site name is repaired and the record rewritten. Returns
// 0 when the record is in memory.
int EngineSettingsLoad(uint32_t now, bool devsExisted, uint32_t* errOut,
                       bool* resetFailed = nullptr);

}  // namespace kestrin
