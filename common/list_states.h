#pragma once
// What the engine tells of its two stored lists, device_list.all and alert_dev.List, at the end of
// a search: a list it left as it was (one it cannot read whole, which a rewrite would empty), one
// it could not write, and one at its bound, where only new devices that answered still find room.
// The end notice ("S5M0" / "S5T0") carries the bits as the u32 at byte 92 (MailslotMessage
// body.searchEnd.listStates), a byte that is otherwise zero; the manager says in words, where it
// shows the alert devices, what they mean, and the new-alert mail says that a list is full.

#include <cstdint>

namespace kestrin {

inline constexpr uint32_t kListAlertRefused = 0x01;    // alert_dev.List left as it was
inline constexpr uint32_t kListAlertUnwritten = 0x02;  // alert_dev.List could not be written
inline constexpr uint32_t kListAlertFull = 0x04;       // alert_dev.List at its bound
inline constexpr uint32_t kListDeviceRefused = 0x10;   // device_list.all left as it was
inline constexpr uint32_t kListDeviceUnwritten = 0x20;
inline constexpr uint32_t kListDeviceFull = 0x40;

inline constexpr uint32_t kListStatesKnown = kListAlertRefused | kListAlertUnwritten |
                                             kListAlertFull | kListDeviceRefused |
                                             kListDeviceUnwritten | kListDeviceFull;

}  // namespace kestrin
