#pragma once
// The engine's line of a port switch. The manager switches a hub's port itself, with an SNMP SET,
// and tells the engine in the poll request that follows ("A1", PollRequestBody): which port, on
// or off, how the SET went and whether the hub showed the change. The engine names who asked (the
// sending user, as the kernel names it), the hub and what its poll made of it, so that the log
// says who switched what and with what result. A failed SET comes with a request of its own that
// asks for no poll.
//
// What the request says of the port is the sender's word: the line gives it as told, numbers only.

#include <sys/types.h>

#include "common/mailslot_message.h"

namespace kestrin {

// What became of the hub's poll that the switch asked for.
enum class PortSwitchPoll {
  kNone,      // none was asked for: the SET failed
  kPolled,    // the hub was polled again
  kHeldBack,  // not now: a search is asked for or runs, or the engine pauses or stops
  kFailed,    // the poll could not start (no SNMP session)
};

// Writes the line of a port switch that a request of `user` tells of (portNewState set): " Port
// 3 (ifIndex 3) of hub 198.18.0.2 switched off by user 1000 (alice): the hub shows it; the hub
// polled again", at level S, or W when the SET failed.
void PortSwitchLog(const PollRequestBody& body, uid_t user, PortSwitchPoll poll);

}  // namespace kestrin
