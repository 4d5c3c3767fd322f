#pragma once
// The engine's copy of the settings record, loaded at start (and again when the manager says the
// settings changed).

#include <cstdint>

#include "common/control_record.h"

namespace kestrin {

// Written before the workers pass their start latch and under DataLock afterwards.
extern ControlRecord EngineSettings;

// Loads KestrinBase.ctl from the installation folder into EngineSettings, at start. Stored data is
// reset only for a reason: the file is missing (a first start), or it was damaged (it is kept
// under the ".bad" suffix), or the Devs folder was missing while the file exists (everything is
// reset and the record cleared). Any other failure to read the file resets nothing and returns
// its negative code, with the Windows error in *errOut. An empty site name is repaired and the
// record rewritten. Returns 0 when the record is in memory.
int EngineSettingsLoad(uint32_t now, bool devsExisted, uint32_t* errOut);

}  // namespace kestrin
