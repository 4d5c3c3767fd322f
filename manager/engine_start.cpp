#include "manager/engine_start.h"

#include <chrono>
#include <system_error>

#include "common/service_control.h"
#include "manager/manager_ui.h"
#include "platform/win_error.h"

namespace kestrin {

uint32_t EngineStarter::Start(ManagerUi& ui, std::shared_ptr<std::atomic<bool>> cancel, Done done) {
  Join();
  cancel_ = cancel;
  try {
    thread_ = std::thread([&ui, cancel, done = std::move(done)] {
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

void EngineStarter::Join(bool cancel) {
  if (cancel && cancel_) cancel_->store(true);
  if (thread_.joinable()) thread_.join();
}

}  // namespace kestrin
