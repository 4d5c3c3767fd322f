#pragma once
// One client disk report stored: the datagram checked whole, then its host's folder in the Smart
// folder made and its files written (engine/report/client_report_files.h).

#include <cstdint>
#include <span>

#include "common/stamp.h"
#include "engine/report/client_report_datagram.h"

namespace kestrin {

// Stores the report `datagram` received at `receivedAt` (local time) from `sender` (its IPv4
// address, host order, which the budget of new folders is kept for) under the engine's Smart
// folder. Returns a ClientReportCode: 0 stored, 4 stored without the host texts A and B, or the
// fault that kept anything from being stored (1, 2, 3, 5). Files that cannot be written are left
// as they were and do not change the code.
int ClientReport_Thread(std::span<const uint8_t> datagram, const StampRecordA& receivedAt,
                        uint32_t sender);

}  // namespace kestrin
