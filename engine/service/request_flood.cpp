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

// A user's two gates: of its requests, and of the searches it asks for.
struct UserGates {
  std::unique_ptr<LogFloodGate> requests;
  std::unique_ptr<LogFloodGate> searches;
};

std::mutex gatesLock;  // guards userGates and gateInterval
std::map<uid_t, UserGates> userGates;
std::chrono::milliseconds gateInterval = kRequestLogInterval;

// The gates of the user `uid`, made at its first request. gatesLock is held.
UserGates& GatesLocked(uid_t uid) {
  if (userGates.size() >= kUserGatesMax && !userGates.contains(uid)) uid = kOtherUsers;
  UserGates& gates = userGates[uid];
  if (!gates.requests) {
    const std::u16string who = uid == kOtherUsers ? std::u16string(u"other users")
                               : uid == static_cast<uid_t>(-1)
                                   ? std::u16string(u"an unknown user")
                                   : FormatWindows(u"user %u", static_cast<uint32_t>(uid));
    gates.requests = std::make_unique<LogFloodGate>(
        u"0003", u"0010", u"Service_Main",
        u" Requests of " + who + u": %d more lines since the last line", kRequestLogBurst,
        gateInterval);
    gates.searches = std::make_unique<LogFloodGate>(
        u"0003", u"0011", u"Service_Main",
        u" Searches of " + who + u": %d more lines since the last search logged", kSearchLogBurst,
        gateInterval * (std::chrono::milliseconds(kSearchLogInterval) / kRequestLogInterval));
  }
  // Gates are never removed while the engine runs, so the pointers stay good.
  return gates;
}

bool SenderIsTheEngine(const platform::MailslotSender& sender) {
  return sender.known && sender.pid == ::getpid();
}

}  // namespace

uid_t RequestUser(const platform::MailslotSender& sender) {
  return sender.known ? sender.uid : static_cast<uid_t>(-1);
}

LogFloodGate* RequestLogGate(uid_t uid) {
  std::lock_guard hold(gatesLock);
  return GatesLocked(uid).requests.get();
}

LogFloodGate* RequestSenderLogGate(const platform::MailslotSender& sender) {
  if (SenderIsTheEngine(sender)) return nullptr;
  return RequestLogGate(RequestUser(sender));
}

LogFloodGate* SearchLogGate(uid_t uid) {
  std::lock_guard hold(gatesLock);
  return GatesLocked(uid).searches.get();
}

LogFloodGate* SearchSenderLogGate(const platform::MailslotSender& sender) {
  if (SenderIsTheEngine(sender)) return nullptr;
  return SearchLogGate(RequestUser(sender));
}

void RequestFloodFlush(bool now) {
  std::lock_guard hold(gatesLock);
  for (auto& [uid, gates] : userGates) {
    gates.requests->Flush(now);
    gates.searches->Flush(now);
  }
}

void RequestLogResetForTest(std::chrono::milliseconds interval) {
  // No search may keep a gate that goes now.
  SearchRequestsResetForTest();
  std::lock_guard hold(gatesLock);
  userGates.clear();
  gateInterval = interval;
}

}  // namespace kestrin
