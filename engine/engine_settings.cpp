#include "engine/engine_settings.h"

namespace kestrin {

ControlRecord EngineSettings;

}  // namespace kestrin
