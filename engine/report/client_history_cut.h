#pragma once
// Cutting a client's history to make room in the Smart folder: every history file of the client
// folder keeps only its newest line or record (the host's status lines: as many as one report
// adds), so the client keeps its latest values and the latest entry of each history, never less
// (engine/report/smart_folder_bound.h decides whose).

#include <string>
#include <string_view>

namespace kestrin {

// Cuts every history of the client folder named `host` in the Smart folder `smartFolder` to its
// newest entries: the host's status lines to the newest kClientReportSectionsMax, and each
// drive's attribute and temperature lines, S.M.A.R.T. records and usage records to the newest. The
// files that a report replaces, and any other name in the folders, are left; the drive folders are
// found without following a link. Returns whether any file was cut.
bool ClientHistoriesCut(const std::u16string& smartFolder, std::string_view host);

}  // namespace kestrin
