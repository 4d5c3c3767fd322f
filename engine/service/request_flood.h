#pragma once
// What one user may make the engine log. Every member of the group may send requests, and the
// engine runs them all; a flood of them must not push the earlier lines out of the ring log. So
// every line that a user's requests cause counts against one budget of that user
// (engine/core/log_flood.h), whatever the kind of request: the request's own line, a refusal, a
// request dropped while too many wait, the warnings of carrying it out, on the command loop or on
// the worker that runs the requests waiting for DataLock. So does the poll of a hub after the
// user's port switch, logged whole or not at all (LogFloodWork). The budget writes
// kRequestLogBurst lines at once and then one each kRequestLogInterval, the others counted in a
// line " Requests of user <uid>: <n> more lines since the last line": one user's flood writes at
// most that and two lines an interval, some 3,000 lines a day of the 10,000 that the ring keeps.
//
// A search's lines are the engine's own and count against no request budget, so that a member
// who spent its budget silences neither its own next search nor any other. The searches a user
// asks for are logged under a gate of that user's searches alone, each whole or not at all: it
// writes kSearchLogBurst lines at once and then one each kSearchLogInterval, the lines of the
// searches it cannot take counted in a line " Searches of user <uid>: <n> more lines since the
// last search logged". So a member's search loop writes a few hundred lines a day, and silences
// only that member's searches (engine/core/search_requests.h).
//
// The engine's own requests (its timer searches, the relay of its notices) have no budget: no
// user sends them.

#include <sys/types.h>

#include <chrono>
#include <cstdint>

#include "engine/core/log.h"
#include "engine/core/log_flood.h"
#include "platform/mailslot.h"

namespace kestrin {

inline constexpr uint32_t kRequestLogBurst = 100;
inline constexpr std::chrono::seconds kRequestLogInterval{60};
inline constexpr uint32_t kSearchLogBurst = 60;
inline constexpr std::chrono::minutes kSearchLogInterval{10};
// One user's flood of requests and searches, lines and counts, for a whole day: well within the
// ring, beside the engine's own lines and a second user's flood.
static_assert(kRequestLogBurst + 2 * (std::chrono::hours(24) / kRequestLogInterval) +
                  kSearchLogBurst + 2 * (std::chrono::hours(24) / kSearchLogInterval) <=
              kEngineLogCapacity / 3);

// The user whose budget a request from `sender` counts against: its user as the kernel names it,
// or (uid_t)-1 for a sender it does not name.
uid_t RequestUser(const platform::MailslotSender& sender);

// The budget of the user `uid`: every line that such a request causes counts against it (a
// LogFloodScope), and every poll it starts (a LogFloodWork).
LogFloodGate* RequestLogGate(uid_t uid);

// The budget a request from `sender` counts against: its user's, or none (null) for a request of
// the engine's own process.
LogFloodGate* RequestSenderLogGate(const platform::MailslotSender& sender);

// The gate of the searches that the user `uid` asks for.
LogFloodGate* SearchLogGate(uid_t uid);

// The gate of the searches that `sender` asks for: its user's, or none (null) for the engine's
// own process.
LogFloodGate* SearchSenderLogGate(const platform::MailslotSender& sender);

// Writes the counts whose interval is over (on the command loop's clock), or every count at
// once with `now` (at the end of the run).
void RequestFloodFlush(bool now);

// Tests only: forgets the users' budgets and search gates, and sets the interval of the budgets
// made after (that of the search gates in proportion).
void RequestLogResetForTest(std::chrono::milliseconds interval = kRequestLogInterval);

}  // namespace kestrin
