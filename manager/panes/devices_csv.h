#pragma once
// The devices the engine has found, saved as comma-separated text: those of one switching hub
// (the switch list's context menu) or all of them with their hub's name first (the file menu).
// Both read "device_list.all" in the installation folder and each device's "<MAC>.name.dev" in
// the Devs folder, and write one line per device in the order of the device list, in code page
// 932 with CR LF line ends and no header line.
//
// Fields of a line: [hub name,] status, new or known, regular or alert, update count, first seen,
// last seen, IP address, MAC address, administrator, DNS host name, OS text, NetBIOS name. The
// address and the OS read as in the device lists: no address while it is not known, the OS text,
// else the device's class, else "未確認". A device without a readable ".name.dev" gets its
// administrator, DNS and NetBIOS names empty; a device of a hub that is no longer registered gets
// "-----" as hub name.
//
// The texts come from the network and from users, so every field is made safe for the programs
// that open such files: a field holding a comma, a quote or a line break is quoted (RFC 4180), a
// field starting with = + - or @ gets a leading apostrophe so that no spreadsheet takes it for a
// formula, and a double-byte character cut in half by its record field, or bytes that name no
// character, become '?'.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "common/control_record.h"
#include "common/device_name_record.h"

namespace kestrin {

struct Manager;

// The switch id that asks for every device.
inline constexpr int kAllSwitches = -1;

// The hub name of a device whose hub is not registered.
inline constexpr char kUnknownSwitchName[] = "-----";

// Where the exports read from.
struct DevicesCsvSources {
  std::u16string installFolder;  // "device_list.all"
  std::u16string devsFolder;     // the devices' ".name.dev"
};

// One field as the exports write it (the text is code page 932).
std::string CsvField(std::string_view text);

// Fills a device's name record from its MAC (all zero when it has none).
using DeviceNamesReader =
    std::function<void(const unsigned char (&mac)[6], DeviceNameRecord& names)>;

// Appends the lines of the devices in `deviceList` (the bytes of "device_list.all"; a trailing
// piece of a record is ignored) of hub `switchId`, or of all with their hub's name first.
void DevicesCsvText(const ControlRecord& record, std::span<const uint8_t> deviceList, int switchId,
                    const DeviceNamesReader& readNames, std::string& text);

// The text of the export of hub `switchId` (kAllSwitches: all devices, each line led by its hub's
// name from the settings record). A device list that does not exist, or holds no whole record,
// gives no lines; one longer than the engine reads (kDeviceListMaxBytes) is refused with -8 and
// error 122. Returns 0, or the read's negative code with the Windows error in *errOut.
int DevicesCsvBuild(const ControlRecord& record, const DevicesCsvSources& sources, int switchId,
                    std::string& text, uint32_t* errOut);

// The two exports: build the text and write it as the whole file at `path`, replacing it.
// Return 0, or the failing read's or write's negative code with the Windows error in *errOut.
int ExportSwitchDevicesCsv(const Manager& manager, int switchId, const std::u16string& path,
                           uint32_t* errOut);
int ExportAllDevicesCsv(const Manager& manager, const std::u16string& path, uint32_t* errOut);

// The save commands of the file menu (kAllSwitches) and of the switch list's context menu (a
// hub): ask for the file, starting in the folder of the last export, remember its folder, export
// on a thread of its own (Manager::csvExports; an export asked for while another runs follows it,
// and the window never waits for one),
// and tell the user, on the GUI thread, when the export failed.
void DevicesCsvSaveCommand(Manager& manager, int switchId);

}  // namespace kestrin
