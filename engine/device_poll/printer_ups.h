#pragma once
// The printer and UPS polls of a search: every device that answered the description sweep is
// asked, one GET at a time, for the Printer-MIB and HOST-RESOURCES printer values, then for the
// values of an enterprise-318 UPS or, failing that, of the UPS MIB. A device that answers one of
// them becomes a printer (type 14) or a UPS (type 16), and its values go into its value block,
// from which the device files keep the counters and their history.
//
// The value block and the UPS sub-types are laid out in common/device_values.h: printer u32 at 0
// prtMarkerLifeCount, u32 at 4 prtMarkerPowerOnCount, byte 8 hrDeviceStatus, byte 9
// hrPrinterStatus, byte 10 hrPrinterDetectedErrorState; UPS bytes 0..4 and u32 at 8.
//
// Runs on the search thread under DataLock: every query is one exchange, asked and answered
// there.

#include <cstdint>
#include <string_view>

#include "common/device_values.h"
#include "engine/core/device_table.h"
#include "engine/device_poll/device_poll_budget.h"
#include "engine/snmp/snmp_request.h"

namespace kestrin {

inline constexpr uint8_t kTypePrinter = 14;
inline constexpr uint8_t kTypeUps = 16;
inline constexpr uint8_t kClassPrinter = 1;
inline constexpr uint8_t kClassUps = 2;

// PrinterUpsScan's selector of the printer poll; any other value polls UPSes.
inline constexpr int kPollPrinters = 1;
inline constexpr int kPollUpses = 3;

// Opens the shared session and runs PrinterQueries (selector 1) or UpsQueries for every device
// with the SNMP poll mark, until the search is aborted or its device-poll time is spent
// (device_poll_budget.h). 0, or 1 when the session cannot be opened.
int PrinterUpsScan(int selector);

// The queries of one device, which a stop or `deadline` ends at their next request: 0 when all
// went through, else 4 x step (from 0) + cause (1 the wait failed or the poll was ended, 2 not
// sent, 3 error status, 4 no answer).
int PrinterQueries(
    DeviceEntry& device, std::string_view community,
    DevicePollStage::Clock::time_point deadline = DevicePollStage::Clock::time_point::max());
int UpsQueries(
    DeviceEntry& device, std::string_view community,
    DevicePollStage::Clock::time_point deadline = DevicePollStage::Clock::time_point::max());

}  // namespace kestrin
