#pragma once
// The one failure report of the echo and node-status scanners: a line in the engine's log (level
// C, message "0001") and an entry in the system log, both naming the scanner, its result and the
// socket error.

#include <cstdint>
#include <string_view>

namespace kestrin {

// Logs string 2106 followed by "(result, error)" under `functionNumber` and `functionName`, and
// reports "( name - result ) Windows Socket failed: error - %08X" to the system log.
void ProbeScanFailureLog(std::u16string_view functionNumber, std::u16string_view functionName,
                         int result, uint32_t error);

}  // namespace kestrin
