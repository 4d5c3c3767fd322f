#include "engine/core/state.h"

namespace kestrin {

std::atomic<uint32_t> ThreadControlWord[kControlledWorkerCount];
std::atomic<uint32_t> EngineRunning{0};
std::atomic<uint32_t> EngineStopping{0};
std::atomic<uint32_t> SearchAbort{0};
std::atomic<uint32_t> SearchReplyPending{0};
platform::StopEvent EngineStopEvent;

}  // namespace kestrin
