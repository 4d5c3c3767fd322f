#pragma once
// What a session callback does with an answer or with a request's failure. The polls and sweeps
// give their sessions callbacks of their own, each under its own name beside its poll, which do
// their work through these. A callback finds the record by the id it still holds (a record that
// no longer holds it was given up by its waiter: nothing happens). They run under the session's
// lock, on the reactor thread (or, for an exchange's request that went unanswered, on the thread
// that asked), and return 1.

#include "engine/snmp/snmp_request.h"

namespace kestrin {

// The callback of a poll that asks by exchanges: an answer goes to the poll's handler; a request
// that went unanswered sets the record's state, is logged under `function` (the callback's name)
// and wakes the waiter.
int SnmpPollCallback(const char* function, const SnmpCallbackArgs& args);

// The callback of a description sweep, which asks every record at once: an answer goes to the
// sweep's handler; a request that went unanswered sets the record's state and clears its failure
// mark, and with `logged` is logged under `function` with the record's address and its community
// as one asterisk per character. Each request gives back one count of the sweep, and the last one
// wakes it.
int SnmpSweepCallback(const char* function, bool logged, const SnmpCallbackArgs& args);

}  // namespace kestrin
