#pragma once
// The files a search leaves for each hub: its state file "ABCD/%05d.swh" in the data folder, and
// for a recognised hub its counter block in "%08X.SW.OCTETS" (Devs folder) and in the month's
// "%08X.SW.TRAFFIC.%02d.his" (ApplicationLog folder).
//
// The state file is the hub's SwitchEntry bytes 0..223 followed by the text "$1,$" + model +
// "$2,$" + vendor name (no terminator; "--------" for a text the hub has none of). The manager
// reads it into its own table of the same layout and uses a file whose switch number (u16 at 82)
// is not 0. Before any search reached the hub the file holds only its registration fields and
// the two texts "--------". Written only by the search thread under DataLock.

#include <cstdint>
#include <string>

#include "engine/core/switch_entry.h"

namespace kestrin {

// The size of the state file as first created: the record and "$1,$--------$2,$--------".
inline constexpr size_t kSwitchHistoryInitialBytes = 248;

// The state file's bytes before any search reached the hub: 0 but the registration fields.
std::string SwitchHistoryInitialBytes(const SwitchEntry& hub);

// The state file's bytes after a search that recognised the hub.
std::string SwitchHistoryBytes(const SwitchEntry& hub, std::string_view model,
                               std::string_view vendor);

// Everything the search writes for hub `index` of the switch table at its end: creates the state
// file when there is none, marks the entry with this search (recognised or not, first detected,
// last updated, the alert copies, the live request state), and writes the state file and, for a
// recognised hub, the counter files; a hub whose poll did not finish (SwitchPolls) keeps all three
// as they are. `month` is the month of the search's start.
void SwitchHistoryStore(int index, uint32_t startTime, int month, const std::u16string& logFolder);

}  // namespace kestrin
