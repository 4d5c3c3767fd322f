#pragma once
// The requests an allowed sender can send in a flood. Those the engine does not carry out, refused
// (the sender may not ask for it) and dropped (too many wait for DataLock), are each logged
// through one flood gate (engine/core/log_flood.h): the first at once, the rest as one count per
// interval. Those it carries out are logged through a gate per kind of request and sending user:
// a few at once, then one line with the count of the others every kAcceptedLogInterval, so that
// no sender can push the earlier lines out of the ring log with requests it may send. The lines
// that carrying a request out writes count against the same gate.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include "engine/core/log_flood.h"
#include "platform/mailslot.h"

namespace kestrin {

extern LogFloodGate RequestsRefusedLog;
extern LogFloodGate RequestsDroppedLog;

// Accepted requests of one kind from one user: this many lines at once, then one an interval.
inline constexpr uint32_t kAcceptedLogBurst = 4;
inline constexpr std::chrono::seconds kAcceptedLogInterval{15};

// Logs one accepted request of `code` (its letter and sub-code) from the user `uid` at `level`
// with `text` (message number "0007" for the search family, "0008" for "E" and "R", "0099" for the
// others), or counts it.
void RequestAcceptedLog(uid_t uid, std::string_view code, char16_t level, std::u16string_view text);

// The user whose limits a request from `sender` counts against: its user as the kernel names it,
// or (uid_t)-1 for a sender it does not name.
uid_t RequestUser(const platform::MailslotSender& sender);

// The gate of the requests of `code` from the user `uid`: every line that such a request causes,
// on the command loop or on the thread that carries it out, counts against it (a LogFloodScope),
// so that the warnings of a flood of requests are bounded like their own lines.
LogFloodGate* RequestLogGate(uid_t uid, std::string_view code);

// Writes the counts whose interval is over (on the command loop's clock), or every count at
// once with `now` (at the end of the run).
void RequestFloodFlush(bool now);

// Tests only: forgets the accepted requests' gates, and sets the interval of those made after.
void RequestAcceptedLogResetForTest(std::chrono::milliseconds interval = kAcceptedLogInterval);

}  // namespace kestrin
