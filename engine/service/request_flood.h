#pragma once
// The requests an allowed sender can send in a flood and the engine does not carry out: refused
// (the sender may not ask for it) and dropped (too many wait for DataLock). Each kind is logged
// through a flood gate (engine/core/log_flood.h): the first at once, the rest as one count per
// interval.

#include "engine/core/log_flood.h"

namespace kestrin {

extern LogFloodGate RequestsRefusedLog;
extern LogFloodGate RequestsDroppedLog;

// Writes the counts whose interval is over (on the command loop's clock), or every count at
// once with `now` (at the end of the run).
void RequestFloodFlush(bool now);

}  // namespace kestrin
