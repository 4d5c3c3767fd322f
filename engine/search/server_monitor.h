#pragma once
// The server monitor of one device: a thread that owns one monitor slot (monitor_slots.h) and,
// turn by turn, watches the device's settings files, tries its TCP services and samples its host
// resources at the intervals the device's name record sets, and hands failures and passed
// thresholds to the mails (monitor_mails.h).
//
// A turn lasts a second. On the third turn and every fifth after it the monitor rereads both
// files; it ends there when the settings file is gone or switched off, and otherwise takes the
// intervals (minutes, as turns of a second) and texts again. It ends at once when the engine
// stops, also between two services of a check and between two requests of a sample. It takes no
// DataLock: it reads only its device's files and its own slot.
//
// Of the device's name record a monitor writes only its own fields, the eight service states,
// each write a reread-change-replace under the record's lock (common/device_name_record.h), so a
// setting the manager saves meanwhile is never undone.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

#include "common/device_name_record.h"

namespace kestrin {

// The thread of the monitor that owns slot `slot`; frees the slot as its last step.
void ServerMonitor_Thread(uint32_t slot);

// The length of a turn in milliseconds (tests shorten it).
inline constexpr uint32_t kMonitorTurnMs = 1000;
extern std::atomic<uint32_t> MonitorTurnMs;

// The services a monitor checks, in the order of the name record and of the mail's lines.
inline constexpr int kMonitorServiceCount = kDeviceServiceCount;
inline constexpr const char* kMonitorServiceNames[kMonitorServiceCount] = {
    "FTP", "TELNET", "SMTP", "POP3", "HTTP", "Use1", "Use2", "Use3"};

// Values of the name record's service state bytes.
inline constexpr uint8_t kServiceUnchecked = 0;
inline constexpr uint8_t kServiceRunning = 1;
inline constexpr uint8_t kServiceStopped = 2;

// The service-state text the mail shows (Shift_JIS): the name after a blank, padded to seven
// characters, then " Service (--)：検証無し" before any check, " Service (<port>)：正常稼働" after
// a connection, " Service (<port>)：接続エラー(<code>)" after a failed one with the probe's code.
std::string ServiceStateText(int service, uint8_t state, uint16_t port, int error);

}  // namespace kestrin
