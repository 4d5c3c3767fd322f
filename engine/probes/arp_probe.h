#pragma once
// The engine's uses of this host's ARP table: emptying it before the hubs are asked, harvesting a
// virtual hub's range from it, and marking alive the devices whose MAC it holds. All of them run
// on the search thread under DataLock; a table that cannot be read changes nothing.

#include <cstdint>

namespace kestrin {

// Deletes the dynamic ARP entries of every Ethernet interface of this host.
void ArpCacheFlush();

// Fills ArpHarvestTable from its start with the entries of RangePingList (written by the
// IcmpRangePing over the same range) that the ARP table holds with a MAC, marking those that did
// not answer the echo as found by ARP only; sorted by address. *count receives the number of
// entries (0 when the ARP table cannot be read).
void ArpHarvest(uint32_t firstHost, uint32_t endHost, int* count, uint16_t groupId,
                uint16_t switchNumber, uint32_t switchKey);

// Marks alive every device with an address that is not alive yet but whose MAC the ARP table
// holds (its ICMP answer mark becomes "in the ARP table").
void ArpAliveMark();

}  // namespace kestrin
