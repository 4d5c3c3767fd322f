#include "engine/core/ping_lists.h"

namespace kestrin {

std::vector<PingListEntry> StoredPingList;
std::vector<PingListEntry> RangePingList;
std::vector<ArpHarvestEntry> ArpHarvestTable;

}  // namespace kestrin
