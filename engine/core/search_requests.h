#pragma once
// Who asked for the search that is requested or runs, and the one search asked for meanwhile.
//
// A search's lines (its start and end, its failures, what a bound did) are the engine's own, and
// count against no user's request budget: only the request's own line does. A member who asks for
// search after search must still not turn the ring log over, so each user's searches are logged
// under a gate of that user's searches alone (engine/service/request_flood.h), whole or not at all
// (engine/core/log_flood.h); a search the engine asked for itself (the timer's) has no gate. A
// search asked for while one is requested or runs is not lost: it starts once, after that one
// ends, however often and by whomever it was asked meanwhile, so that searches asked back to back
// are merged. It is the engine's own search, told to the manager as a timer search is (no progress
// notices, the end notice "S5T0"): nobody waits on it with a progress dialog. Such a merged search
// is written whole when the engine was among its askers, or when the gate of any of them has room
// (charged to the first such); so neither root's nor the timer's search is ever left unlogged for
// a member who asked too.
//
// The command loop asks; Network_Scanner takes the searches up. A lock of their own guards the
// request bits' changes made here and the askers, so that a search never starts with the askers of
// another request.

#include <cstdint>

#include "engine/core/log_flood.h"

namespace kestrin {

// What an "S1" request came to.
enum class SearchAsked : uint8_t {
  kStarted,   // no search was requested or running: `bit` is set
  kFollowUp,  // one is: the asker joins the follow-up
  kPaused,    // the engine is paused: nothing is noted
};

// Sets `bit` (kWorkerTimerSearch or kWorkerManualSearch) in Network_Scanner's control word when
// no search is requested or runs and the engine is not paused, with the asker's search gate
// `gate` (null: the engine itself) as the search's; a search requested or running gets the asker
// in its follow-up instead. `*word` receives the control word as it was.
SearchAsked SearchAsk(uint32_t bit, LogFloodGate* gate, bool paused, uint32_t* word);

// Network_Scanner, idle: when a follow-up waits, requests it as a timer search with its askers,
// and returns true.
bool SearchFollowUpTake();

// Network_Scanner, as the requested search starts: the gate its lines are logged under (null:
// every line written), chosen once from its askers, who are then forgotten.
LogFloodGate* SearchLogGateTake();

// A stop of the search drops the follow-up too: the user asked for the searching to end.
void SearchFollowUpDrop();

// Tests only: no follow-up, no askers.
void SearchRequestsResetForTest();

}  // namespace kestrin
