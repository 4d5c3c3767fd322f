#pragma once
// Who asked for the search that is requested or runs, and the one search asked for meanwhile.
//
// Every line of a search counts against the log gate (engine/core/log_flood.h) of the user whose
// request started it, as the lines of that user's requests do: a member who asks for search after
// search spends one budget for all of it and cannot turn the ring log over. A search asked for
// while one is requested or runs is not lost: it starts once, after that one ends, however often
// and by whomever it was asked meanwhile, so that searches asked back to back are merged. It is
// the engine's own search, told to the manager as a timer search is (no progress notices, the end
// notice "S5T0"): nobody waits on it with a progress dialog.
//
// The command loop asks; Network_Scanner takes the searches up. A lock of their own guards the
// request bits' changes made here and the gates, so that a search never starts with the gate of
// another request.

#include <cstdint>

#include "engine/core/log_flood.h"

namespace kestrin {

// What an "S1" request came to.
enum class SearchAsked : uint8_t {
  kStarted,   // no search was requested or running: `bit` is set
  kFollowUp,  // one is: the follow-up is noted (or was already)
  kPaused,    // the engine is paused: nothing is noted
};

// Sets `bit` (kWorkerTimerSearch or kWorkerManualSearch) in Network_Scanner's control word when
// no search is requested or runs and the engine is not paused, with `gate` (null: none) as the
// search's; a search requested or running gets the follow-up instead. `*word` receives the
// control word as it was.
SearchAsked SearchAsk(uint32_t bit, LogFloodGate* gate, bool paused, uint32_t* word);

// Network_Scanner, idle: when a follow-up waits, requests it as a timer search with the gate of
// its first asker, and returns true.
bool SearchFollowUpTake();

// The gate the lines of the requested or running search count against (null: none).
LogFloodGate* SearchRequestGate();

// A stop of the search drops the follow-up too: the user asked for the searching to end.
void SearchFollowUpDrop();

// Tests only: no follow-up, no gate.
void SearchRequestsResetForTest();

}  // namespace kestrin
