#pragma once
// The requests an allowed sender can send in a flood. Those the engine does not carry out, refused
// (the sender may not ask for it) and dropped (too many wait for DataLock), are each logged
// through one flood gate (engine/core/log_flood.h): the first at once, the rest as one count per
// interval. Those it carries out are logged through a gate per kind of request and sending user:
// a few at once, then one line with the count of the others every kAcceptedLogInterval, so that
// no sender can push the earlier lines out of the ring log with requests it may send.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string_view>

#include "engine/core/log_flood.h"

namespace kestrin {

extern LogFloodGate RequestsRefusedLog;
extern LogFloodGate RequestsDroppedLog;

// Accepted requests of one kind from one user: this many lines at once, then one an interval.
inline constexpr uint32_t kAcceptedLogBurst = 4;
inline constexpr std::chrono::seconds kAcceptedLogInterval{15};

// Logs one accepted request of `code` (its letter and sub-code) from the user `uid` at `level`
// with `text`, or counts it.
void RequestAcceptedLog(uid_t uid, std::string_view code, char16_t level, std::u16string_view text,
                        std::u16string_view messageNumber);

// Writes the counts whose interval is over (on the command loop's clock), or every count at
// once with `now` (at the end of the run).
void RequestFloodFlush(bool now);

// Tests only: forgets the accepted requests' gates, and sets the interval of those made after.
void RequestAcceptedLogResetForTest(std::chrono::milliseconds interval = kAcceptedLogInterval);

}  // namespace kestrin
