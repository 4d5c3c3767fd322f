#include "manager/engine_reader.h"

#include <errno.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <system_error>

#include "common/mailslot_message.h"
#include "manager/engine_notice.h"
#include "manager/engine_status.h"
#include "manager/instance_activation.h"
#include "manager/manager.h"
#include "platform/win_error.h"

namespace kestrin {

bool NoticeSenderAllowed(const platform::MailslotSender& from, uid_t self) {
  return from.known && (from.uid == 0 || from.uid == self);
}

uint32_t EngineReader::Start(Manager& manager) {
  Stop();
  if (const uint32_t error = stop_.Create(); error != 0) return error;
  try {
    thread_ = std::thread([this, &manager] { Run(manager); });
  } catch (const std::system_error& e) {
    stop_.Close();
    return platform::WinErrorFromErrno(e.code().value());
  }
  return 0;
}

void EngineReader::Stop() {
  if (!thread_.joinable()) return;
  stop_.Set();
  thread_.join();
  stop_.Close();
}

void EngineReader::Run(Manager& manager) {
  using Clock = std::chrono::steady_clock;
  const uid_t self = ::geteuid();
  auto nextTest = Clock::now() + std::chrono::milliseconds(kPresenceTestPeriodMs);
  for (;;) {
    const auto untilTest =
        std::chrono::duration_cast<std::chrono::milliseconds>(nextTest - Clock::now()).count();
    pollfd fds[3] = {{stop_.Fd(), POLLIN, 0},
                     {manager.slot.Fd(), POLLIN, 0},
                     {manager.activation.Valid() ? manager.activation.Fd() : -1, POLLIN, 0}};
    if (::poll(fds, 3, untilTest > 0 ? static_cast<int>(untilTest) : 0) < 0 && errno != EINTR) {
      // A failed wait is skipped like a failed read; the next turn tries again.
      if (stop_.Wait(1) == 0) break;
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
        if (notice.letter == 'R' && stop_.Wait(kReadyNoticeDelayMs) == 0) break;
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

}  // namespace kestrin
