#pragma once
// The names in the linked-device records of the poll of one hub (the manager's, after it switched
// a port): that poll runs no search phase, so it learns no device's names, and its records take
// those that were stored for each MAC.

#include <cstdint>
#include <span>

#include "common/link_record.h"

namespace kestrin {

// Gives each record (its MAC set, the rest zero) the names and the not-stored mark that the hub's
// ".SW.LINK" holds for its MAC; a MAC that file lacks (its port was off at the last search) takes
// the names of its ".name.dev" in the Devs folder, and one without that file either is new to the
// stored list. Reads Folders.
void LinkNamesCarry(uint32_t key, std::span<LinkRecord> records);

}  // namespace kestrin
