#pragma once
// The names of the devices in the hubs' linked-device files, which the hub poll wrote with MACs
// only. Runs on the search thread under DataLock, after the device list was written.

namespace kestrin {

// For every hub's ".SW.LINK" of at least one record, each record whose MAC is in the device table
// gets the device's DNS name, NetBIOS name, workgroup, OS text and vendor, and whether the device
// is new to the stored list; the file keeps its length. The file of a hub whose poll did not
// finish (SwitchPolls, engine/core/switch_table.h) is left as it is.
void SwitchLinkNamesFill();

}  // namespace kestrin
