#pragma once
// Where the engine's main thread hands itself to the service dispatcher.

#include <cstdint>

#include "common/service_control.h"  // the service's name and its control socket

namespace kestrin {

// Runs the service on its own thread and serves stop signals and control commands until the
// service has stopped. Returns 0, or the Windows error when the dispatcher could not start.
uint32_t ServiceDispatch(int argc, char** argv);

}  // namespace kestrin
