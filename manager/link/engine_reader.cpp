#include "manager/link/engine_reader.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <stop_token>
#include <system_error>
#include <thread>

#include "common/mailslot_message.h"
#include "manager/link/engine_notice.h"
#include "manager/link/engine_status.h"
#include "manager/link/instance_activation.h"
#include "manager/manager.h"
#include "platform/stop_event.h"
#include "platform/win_error.h"

namespace kestrin {

bool NoticeSenderAllowed(const platform::MailslotSender& from, uid_t self) {
  return from.known && (from.uid == 0 || from.uid == self);
}

namespace {

void ReaderRun(Manager& manager, const platform::StopEvent& stop) {
  using Clock = std::chrono::steady_clock;
  const uid_t self = ::geteuid();
  auto nextTest = Clock::now() + std::chrono::milliseconds(kPresenceTestPeriodMs);
  for (;;) {
    const auto untilTest =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextTest - Clock::now()).count();
    pollfd fds[3] = {{stop.Fd(), POLLIN, 0},
                     {manager.slot.Fd(), POLLIN, 0},
                     {manager.activation.Valid() ? manager.activation.Fd() : -1, POLLIN, 0}};
    if (::poll(fds, 3, untilTest > 0 ? static_cast<int>(untilTest) : 0) < 0 && errno != EINTR) {
      // A failed wait is skipped like a failed read; the next turn tries again.
      if (stop.Wait(1) == 0) break;
      continue;
    }
    if (fds[0].revents != 0) break;

    if (Clock::now() >= nextTest) {
      const bool present = EngineMutexExists();
      manager.ui.Post([&manager, present] { EnginePresenceApply(manager, present); });
      nextTest = Clock::now() + std::chrono::milliseconds(kPresenceTestPeriodMs);
    }

    if ((fds[1].revents & POLLIN) != 0) {
      MailslotMessage notice;
      platform::MailslotSender from;
      uint32_t error = 0;
      if (MailslotRead(manager.slot, notice, 0, &from, &error) == 0 &&
          NoticeSenderAllowed(from, self)) {
        // The engine says it is ready a little before it is; its notice is taken 2 s later.
        if (notice.letter == 'R' && stop.Wait(kReadyNoticeDelayMs) == 0) break;
        manager.ui.Post([&manager, notice] { EngineNoticeApply(manager, notice); });
      }
    }

    if ((fds[2].revents & POLLIN) != 0) {
      char wish[kActivationMessageSize];
      if (manager.activation.Read(wish, 0) == 0) {
        manager.ui.Post([&manager] { manager.ui.ActivateMainWindow(); });
      }
    }
  }
}

}  // namespace

uint32_t EngineReaderStart(Manager& manager) {
  EngineReaderStop(manager);
  platform::StopEvent stop;
  if (const uint32_t error = stop.Create(); error != 0) return error;
  try {
    manager.reader =
        std::jthread([&manager, stop = std::move(stop)](std::stop_token token) mutable {
          const std::stop_callback wake(token, [&stop] { stop.Set(); });
          ReaderRun(manager, stop);
        });
  } catch (const std::system_error& e) {
    return platform::WinErrorFromErrno(e.code().value());
  }
  return 0;
}

void EngineReaderStop(Manager& manager) {
  if (!manager.reader.joinable()) return;
  manager.reader.request_stop();
  manager.reader.join();
}

}  // namespace kestrin
