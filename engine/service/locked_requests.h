#pragma once
// The requests that need DataLock: the stored-data changes of the "S4" family and the hub poll
// "A1". A search holds DataLock from its start to its end, so these requests run, in the order
// they came, on one worker thread of their own; the command loop only queues them and goes on
// reading, so that "S2", "I1" and "E" are answered while a search holds the lock.

#include <sys/types.h>

#include <chrono>

#include "common/mailslot_message.h"
#include "platform/mailslot.h"

namespace kestrin {

// At most this many requests wait; a request beyond them is dropped and logged.
inline constexpr size_t kLockedRequestsCapacity = 256;

// Starts the worker. When it cannot be started, queued requests run at once on the caller's
// thread. Returns whether the worker runs.
bool LockedRequestsStart();

// Queues one request ("S4x" or "A1") from `sender` for the worker. The lines that carrying it out
// writes count against the sender's budget (engine/service/request_flood.h); those of the hub's
// poll that "A1" starts are written whole or not at all, as a search's are.
void LockedRequestQueue(const MailslotMessage& request, const platform::MailslotSender& sender);

// Lets the worker finish the requests that wait and waits up to `wait` for it to end. Returns
// true when it ended (or never ran); a worker that did not end is left running and
// LockedRequestsRunning stays true.
bool LockedRequestsStop(std::chrono::milliseconds wait);

// Whether a worker is still running (after a stop that timed out: it may still use the tables).
bool LockedRequestsRunning();

// Runs one queued request of the user `senderUser` on the calling thread (the worker's body).
void LockedRequestRun(const MailslotMessage& request, uid_t senderUser);

}  // namespace kestrin
