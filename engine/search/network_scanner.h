#pragma once
// The worker that runs the searches, one at a time, as the command loop asks for them: it starts
// Search_Thread when a request bit of its control word is set, or, once idle, the search asked
// for while the last one ran (engine/core/search_requests.h), tells the manager when the search
// has ended (with the search's counters, or that it was aborted), clears the request bits and
// SearchAbort, and starts the mails that follow a search. While the engine is paused it takes up
// neither a new request nor the end of a search. When the engine stops it aborts a running
// search and ends only after it.

#include <atomic>

namespace kestrin {

// How long the worker waits after its start before it takes requests, in milliseconds. Tests set
// it lower.
inline constexpr int kNetworkScannerStartPauseMs = 3000;
extern std::atomic<int> NetworkScannerStartPauseMs;

// How long a manual request whose search thread could not be started waits before the manager
// is told.
inline constexpr int kSearchNotStartedNoticeDelayMs = 2000;

void Network_Scanner();

// Tests only: called by Network_Scanner at the end of a search, after it has cleared the request
// bits and before it takes the abort flag, so that a test can send "S2" just then. Null removes it.
void SetSearchFinishHookForTest(void (*hook)());

// Tests only: while set, the search thread cannot be started, as when the system has no thread
// left to give.
void SetSearchStartFailsForTest(bool fails);

}  // namespace kestrin
