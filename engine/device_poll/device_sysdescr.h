#pragma once
// The devices' system-description sweep of a search: one GET of sysDescr to every device with the
// sysDescr selection mark, all at once, with one wait for every answer. An answer marks the device
// as answering SNMP, keeps the first 79 bytes of its description, and classifies a device whose
// kind is still open: Windows with its version, network equipment by maker, Linux.
//
// Runs on the search thread under DataLock; the answers arrive on the SNMP reactor thread while
// the search thread waits.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/core/device_table.h"
#include "engine/device_poll/device_poll_budget.h"
#include "engine/snmp/snmp_request.h"

namespace kestrin {

inline constexpr const char* kOidSysDescr = "1.3.6.1.2.1.1.1.0";
// Each device's request: 4 s, no retry.
inline constexpr uint16_t kDeviceSysDescrTimeoutCs = 400;
// The longest description taken from an answer, and the texts given for unusable values.
inline constexpr size_t kDeviceSysDescrMax = 1022;
inline constexpr const char* kSyntaxUnknownText = "Syntax ????";

// Device kinds this sweep sets (type byte of DeviceEntry).
inline constexpr uint8_t kTypeUnclassified = 0;
inline constexpr uint8_t kTypeNetbios = 3;
inline constexpr uint8_t kTypeNetbiosOneName = 5;
inline constexpr uint8_t kTypeWindowsSnmp = 2;
inline constexpr uint8_t kTypeUnix = 10;
inline constexpr uint8_t kTypeNetworkHardware = 15;
// Description sources (DeviceEntry::descriptionSource).
inline constexpr uint8_t kDescriptionNetworkMaker = 1;
inline constexpr uint8_t kDescriptionLinux = 3;
// The role of a Linux host that also answered NetBIOS (Samba).
inline constexpr uint8_t kRoleUnixWithNetbios = 31;

// Opens the shared session, sends the requests and waits up to 24 s for all answers (the first
// stage of the search's device polls, well within their time); counts the
// devices asked that gave no answer in SearchSnmpSilentDevices (engine/core/search_counters.h).
// 0, or -1 when the session cannot be opened.
int DeviceSysDescrScan();

// Sends the requests of the sweep.
void DeviceSysDescrSend();

// The sweep's response handler.
void DeviceSysDescrReceived(const SnmpAnswer& answer);

// The sweep's session callback: a device left unanswered loses its SNMP-probe sent mark (the
// search counts such devices; none is logged).
int SnmpApiCallback5(const SnmpCallbackArgs& args);
// The session callback of the device polls of a search (printers, UPSes, host resources): a
// request left unanswered is logged with the device's address.
int SnmpApiCallback6(const SnmpCallbackArgs& args);

// The description as it is kept: "Syntax ????" for a value that is no OCTET STRING, else its
// bytes (at most 1,022), converted to Shift_JIS when they are not plain, CR and LF as blanks,
// leading blanks and control bytes removed.
std::string DeviceSysDescrText(const platform::SnmpValue& value);

// Classifies a device of type 0 or 3 by a non-empty description; others stay as they are.
void DeviceSysDescrClassify(DeviceEntry& device, std::string_view text);

// The device whose embedded request state is `request`, or null when it is none of the table's.
DeviceEntry* DeviceOfRequest(const SnmpRequestState* request);

// The community a device is asked in: its own, else the site's read community of the settings
// record, else the built-in one. Safe on any thread (a server monitor's too).
std::string DeviceCommunity(const DeviceEntry& device);

// One device's poll of a stage: the device, its community, and the time by which the search's
// device polls end (device_poll_budget.h).
using DevicePoll = std::function<void(DeviceEntry& device, std::string_view community,
                                      DevicePollStage::Clock::time_point deadline)>;

// A stage of device polls: opens the shared session for a poll of the devices marked for one
// (kSelectSnmpPoll) and hands each to `poll`, until the search is cancelled or the search's
// device-poll time is spent; the devices that time left unpolled, or cut short, are then logged
// as `polls` of `function`. 1 when the session could not be opened, else 0.
int SnmpPolledDevicesEach(const char* function, const char* polls, const DevicePoll& poll);

}  // namespace kestrin
