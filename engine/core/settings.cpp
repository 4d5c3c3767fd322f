#include "engine/core/settings.h"

namespace kestrin {

ControlRecord EngineSettings;

}  // namespace kestrin
