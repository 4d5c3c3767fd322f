#pragma once
// The white list applied on request ("S42"): the alert devices stored in alert_dev.List that the
// site's white list names leave the alert list and are marked in device_list.all. Not started
// while a search runs; takes DataLock itself and holds it throughout.

#include <cstdint>

namespace kestrin {

// Returns 0, also when no white list is registered or nothing changed; or, when a registered white
// list cannot be read (logged), the read's negative code with its Windows error in *errOut.
int WhiteListApply(uint32_t* errOut = nullptr);

}  // namespace kestrin
