#include "engine/service/request_flood.h"

#include <unistd.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "common/win_format.h"
#include "engine/core/search_requests.h"

namespace kestrin {
namespace {

// Budgets for more users than this share one, so that senders from many users cannot grow the
// table.
constexpr size_t kUserGatesMax = 64;
constexpr uid_t kOtherUsers = static_cast<uid_t>(-2);

std::mutex gatesLock;  // guards userGates and gateInterval
std::map<uid_t, std::unique_ptr<LogFloodGate>> userGates;
std::chrono::milliseconds gateInterval = kRequestLogInterval;

}  // namespace

uid_t RequestUser(const platform::MailslotSender& sender) {
  return sender.known ? sender.uid : static_cast<uid_t>(-1);
}

LogFloodGate* RequestLogGate(uid_t uid) {
  std::lock_guard hold(gatesLock);
  if (userGates.size() >= kUserGatesMax && !userGates.contains(uid)) uid = kOtherUsers;
  auto& slot = userGates[uid];
  if (!slot) {
    const std::u16string who = uid == kOtherUsers ? std::u16string(u"other users")
                               : uid == static_cast<uid_t>(-1)
                                   ? std::u16string(u"an unknown user")
                                   : FormatWindows(u"user %u", static_cast<uint32_t>(uid));
    slot = std::make_unique<LogFloodGate>(
        u"0003", u"0010", u"Service_Main",
        u" Requests of " + who + u": %d more lines since the last line", kRequestLogBurst,
        gateInterval);
  }
  // Budgets are never removed while the engine runs, so the pointer stays good.
  return slot.get();
}

LogFloodGate* RequestSenderLogGate(const platform::MailslotSender& sender) {
  if (sender.known && sender.pid == ::getpid()) return nullptr;
  return RequestLogGate(RequestUser(sender));
}

void RequestFloodFlush(bool now) {
  std::lock_guard hold(gatesLock);
  for (auto& [uid, gate] : userGates) gate->Flush(now);
}

void RequestLogResetForTest(std::chrono::milliseconds interval) {
  // No search may keep a budget that goes now.
  SearchRequestsResetForTest();
  std::lock_guard hold(gatesLock);
  userGates.clear();
  gateInterval = interval;
}

}  // namespace kestrin
