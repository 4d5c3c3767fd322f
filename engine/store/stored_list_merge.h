#pragma once
// The join of this search's device table with the devices that earlier searches stored in
// device_list.all. Runs on the search thread under DataLock, right after the hubs were polled.

#include <cstdint>

namespace kestrin {

// Known devices get back their identity, history, classification and names (from their
// ".name.dev"); stored devices not seen now are appended so that they stay in the list, up to the
// table's capacity (none when the hub poll overflowed the table); address changes and addresses
// now held by another device are marked; every device that is a registered hub's own MAC is
// excluded, and classified as network hardware, alive, when its hub answered, while one stored as
// a hub's own MAC that no registered hub's MAC is any more is a device to watch again (once every
// hub with an agent made its MAC known). Each device's ".mail.srv",
// when there is one, gets the address the device has now. A new device whose id a stored device
// holds gets one that none holds (NewDeviceIdsMakeUnique). Nothing happens when the table is
// empty.
void StoredListMerge(uint32_t searchTime);

// Updates the address text (and the 16 bytes after it) in the header of the device's
// ".mail.srv", when the file exists; other bytes are not touched.
void MailSettingsAddressRefresh(const uint8_t* mac, const char (&addressText)[16],
                                const char (&secondText)[16]);

}  // namespace kestrin
