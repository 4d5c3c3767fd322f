#pragma once
// One client disk report stored: the datagram checked whole, then its host's folder in the Smart
// folder made and its files written (engine/report/client_report_files.h).

#include <cstdint>
#include <span>

#include "common/stamp.h"
#include "engine/report/client_report_datagram.h"
#include "engine/report/known_clients.h"

namespace kestrin {

// Stores the report `datagram` received at `receivedAt` (local time) from `origin` (whose budget
// of new folders it spends) under the engine's Smart folder; when the Smart folder has no room for
// its kind, only into the folders that stand and without adding to any history (logged). Returns a
// ClientReportCode: 0 stored, 4 stored without the host texts A and B, or the fault that kept
// anything from being stored (1, 2, 3, 5). Files that cannot be written are left as they were and
// do not change the code.
int ClientReport_Thread(std::span<const uint8_t> datagram, const StampRecordA& receivedAt,
                        const ClientOrigin& origin);

}  // namespace kestrin
