#pragma once
// The device files written at the end of a search: device_list.all, each device's ".name.dev"
// and the printer and UPS histories. Runs on the search thread under DataLock, after the alert
// list, when the device table is not empty.

#include <cstdint>
#include <string>

namespace kestrin {

// Updates the stored record of every device of the table (or appends a new one), writes each
// device's ".name.dev", sorts the list by address and writes it whole, then extends the printer
// and UPS histories of every printer and UPS of the table. Deleted devices write no record (their
// stored records stay as they are), excluded ones (registered hubs' own MACs) only update a record
// stored before, and the printer and UPS histories of both go on. A
// list that exists but cannot be read is not rewritten. The list never grows past
// kDeviceListMaxRecords: a new device that answered takes the record of a device the full lists
// give up (SearchGivenUp, chosen by the alert list build), the records given up that no new device
// takes leave too, and their files go once both lists are written without them; other new devices
// that do not fit get no record and no ".name.dev" (the first ones of the table do), and the log
// says how many were left out.
void DeviceListWrite();

// The names of the set service bits: "DHCP", "DNS" (either DNS bit), "Ftp", "Telnet", "SMTP",
// "POP3", "Http", joined by commas.
std::string ServicesText(uint8_t serviceBits, uint8_t serviceBits2);

}  // namespace kestrin
