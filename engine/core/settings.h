#pragma once
// The engine's copy of the settings record, loaded at start (and again when the manager says the
// settings changed).

#include "common/control_record.h"

namespace kestrin {

// Written before the workers pass their start latch and under DataLock afterwards.
extern ControlRecord EngineSettings;

}  // namespace kestrin
