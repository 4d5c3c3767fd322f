#pragma once
// The stored files that go with a registered hub, and with a search group:
//   in the Devs folder, by the hub's key ("%08X"): ".SW.BASE", ".SW.DEVS", ".SW.LINK",
//     ".SW.IFINDEX", ".SW.OCTETS", ".SW.TRAFFIC";
//   in the ApplicationLog folder, by its key and the month: ".SW.IFINDEX.%02d.his" and
//     ".SW.TRAFFIC.%02d.his" for the months 01..12;
//   in the data folder, by its switch number ("%05d"): "newdev_view.%05d.list", and
//   "ABCD/%05d.swh"; its data folder "Base/%05d/%05d" (group id, switch number), inside its group's
//   "Base/%05d".

#include <cstdint>
#include <string>

namespace kestrin {

// A list of a hub's new devices that older installations kept in the data folder; nothing writes
// it any more, but it still goes with its hub.
std::string NewDeviceViewFileName(unsigned switchNumber);

// "<Base>/%05d" and "<Base>/%05d/%05d"; empty when the Base folder is not known.
std::u16string GroupFolderPath(uint16_t groupId);
std::u16string HubFolderPath(uint16_t groupId, uint16_t switchNumber);

// Deletes the hub's files in the Devs and ApplicationLog folders, named by its key.
void HubKeyFilesDelete(uint32_t key);

// Deletes the hub's files in the data folder, named by its switch number: its new-device list and
// its ".swh" state file.
void HubNumberFilesDelete(uint16_t switchNumber);

}  // namespace kestrin
