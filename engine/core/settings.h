#pragma once
// The engine's copy of the settings record, loaded at start (and again when the manager says the
// settings changed).

#include "common/control_record.h"

namespace kestrin {

// Written before the workers pass their start latch, and afterwards under DataLock and
// SettingsLock (the timer worker changes its timer fields under SettingsLock alone).
extern ControlRecord EngineSettings;

}  // namespace kestrin
