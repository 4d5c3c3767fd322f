#pragma once
// The white list applied on request ("S42"): the alert devices stored in alert_dev.List that the
// site's white list names leave the alert list and are marked in device_list.all, and the devices
// it white-listed before get the administrators it names now. Not started while a search runs;
// takes DataLock itself and holds it throughout.

#include <cstdint>

namespace kestrin {

// Results of WhiteListApply besides a white list's read fault.
inline constexpr int kWhiteListApplied = 0;  // also when none is registered or nothing changed
// alert_dev.List could not be read whole (AlertListRead refused it): nothing was applied.
inline constexpr int kWhiteListAlertListRefused = 1;
// A list could not be read or written: the devices named are not white-listed yet (logged).
inline constexpr int kWhiteListNotStored = 2;

// Returns kWhiteListApplied, kWhiteListAlertListRefused, kWhiteListNotStored, or, when a
// registered white list cannot be read (logged), the read's negative code with its Windows error
// in *errOut.
int WhiteListApply(uint32_t* errOut = nullptr);

}  // namespace kestrin
