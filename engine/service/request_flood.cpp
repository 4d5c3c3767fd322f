#include "engine/service/request_flood.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "platform/codepage.h"

namespace kestrin {

LogFloodGate RequestsRefusedLog(u"0003", u"0009", u"Service_Main",
                                u" Requests refused: %d more since the last line");
LogFloodGate RequestsDroppedLog(u"0004", u"0002", u"LockedRequests",
                                u" Requests dropped: %d more since the last line");

namespace {

// Gates for more pairs of user and kind than this share one gate per kind, so that senders of
// made-up kinds or from many users cannot grow the table.
constexpr size_t kAcceptedGatesMax = 64;
constexpr uid_t kOtherUsers = static_cast<uid_t>(-2);

std::mutex acceptedLock;  // guards acceptedGates and acceptedInterval
std::map<std::pair<uid_t, std::string>, std::unique_ptr<LogFloodGate>> acceptedGates;
std::chrono::milliseconds acceptedInterval = kAcceptedLogInterval;

// The kind a request counts as: "S1".."S4" and "E", "R", "I", "A" as sent; every other search
// sub-code as "S", every other letter as "?".
std::string KindOf(std::string_view code) {
  if (code.empty()) return "?";
  switch (code[0]) {
    case 'S':
      if (code.size() > 1 && code[1] >= '1' && code[1] <= '4')
        return std::string(code.substr(0, 2));
      return "S";
    case 'E':
    case 'R':
    case 'I':
    case 'A':
      return std::string(code.substr(0, 1));
    default:
      return "?";
  }
}

// The message number of a kind's request lines: "0007" for the search family, "0008" for "E" and
// "R", "0099" for the others.
std::u16string_view MessageNumberOf(std::string_view kind) {
  if (kind.starts_with('S')) return u"0007";
  if (kind == "E" || kind == "R") return u"0008";
  return u"0099";
}

}  // namespace

uid_t RequestUser(const platform::MailslotSender& sender) {
  return sender.known ? sender.uid : static_cast<uid_t>(-1);
}

LogFloodGate* RequestLogGate(uid_t uid, std::string_view code) {
  std::lock_guard hold(acceptedLock);
  std::pair<uid_t, std::string> key(uid, KindOf(code));
  if (acceptedGates.size() >= kAcceptedGatesMax && !acceptedGates.contains(key)) {
    key.first = kOtherUsers;
  }
  auto& slot = acceptedGates[key];
  if (!slot) {
    slot =
        std::make_unique<LogFloodGate>(u"0003", MessageNumberOf(key.second), u"Service_Main",
                                       u" Requests accepted (" + platform::Utf8ToUtf16(key.second) +
                                           u"): %d more lines since the last line",
                                       kAcceptedLogBurst, acceptedInterval);
  }
  // Gates are never removed while the engine runs, so the pointer stays good.
  return slot.get();
}

void RequestAcceptedLog(uid_t uid, std::string_view code, char16_t level,
                        std::u16string_view text) {
  RequestLogGate(uid, code)->Log(level, text);
}

void RequestFloodFlush(bool now) {
  RequestsRefusedLog.Flush(now);
  RequestsDroppedLog.Flush(now);
  std::lock_guard hold(acceptedLock);
  for (auto& [key, gate] : acceptedGates) gate->Flush(now);
}

void RequestAcceptedLogResetForTest(std::chrono::milliseconds interval) {
  std::lock_guard hold(acceptedLock);
  acceptedGates.clear();
  acceptedInterval = interval;
}

}  // namespace kestrin
