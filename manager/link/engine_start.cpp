#include "manager/link/engine_start.h"

#include <chrono>
#include <stop_token>
#include <system_error>

#include "common/service_control.h"
#include "manager/manager_ui.h"
#include "platform/win_error.h"

namespace kestrin {

uint32_t EngineStartBegin(ManagerUi& ui, std::jthread& thread,
                          std::shared_ptr<std::atomic<bool>> cancel, EngineStartDone done) {
  EngineStartJoin(thread);
  try {
    thread = std::jthread([&ui, cancel, done = std::move(done)](std::stop_token stop) {
      const std::stop_callback cancelOnStop(stop, [&cancel] { cancel->store(true); });
      uint32_t error = 0;
      const int failure = EngineServiceStart(EngineStartMethodChoose(), *cancel, &error);
      // A failure is reported a moment later, as the engine may still be writing its last words.
      ui.Post([done, failure, error] { done(failure, error); },
              failure != 0 ? kStartFailureDelayMs : 0);
    });
  } catch (const std::system_error& e) {
    return platform::WinErrorFromErrno(e.code().value());
  }
  return 0;
}

void EngineStartJoin(std::jthread& thread) {
  if (!thread.joinable()) return;
  thread.request_stop();
  thread.join();
}

}  // namespace kestrin
