#pragma once
// What the manager's detail views (device, printer and UPS, switching hub, host resources) have
// in common: their values keyed by control id, the texts for values that are not there, the time
// form, the engine's state, the start of the last search, and the device status and alert texts.
//
// The views only read: the engine's files come from folders that every member of the group may
// write, so each is read with a bound, a name that is not a regular file is not read, and a file
// that is missing, short or damaged shows as "not there", never as what lies past its end.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

namespace kestrin {

// A view's texts by the id of the control that shows them (labels included where a view
// renames them).
using ControlTexts = std::map<int, std::u16string>;

inline constexpr char16_t kDetailNoText[] = u"-----";
inline constexpr char16_t kDetailNoTime[] = u"----/--/-- --:--:--";
// What a set SNMP community shows: a detail view tells that one is set, never what it is.
inline constexpr char16_t kDetailCommunitySet[] = u"********";

// The text of a time in seconds since 2000-01-01 local time: "%04d/%02d/%02d %02d:%02d:%02d", or
// kDetailNoTime for 0 and for a time the stamps cannot hold.
std::u16string DetailTimeText(uint32_t seconds);

// A Shift_JIS text as the views show it: kDetailNoText when empty.
std::u16string DetailText(std::string_view sjis);

// A community of the settings: kDetailNoText when none is set (empty or the view's "-----"),
// else kDetailCommunitySet.
std::u16string DetailCommunityText(std::string_view sjis);

// The engine's state by the EngineStatus bits: not running, paused, searching, idle, or starting
// (running but not yet ready).
std::u16string EngineStateText(uint32_t engineStatus);

// The start of the running or last search from "ScanNow.date" in the ApplicationLog folder:
// its "YYYY/MM/DD hh:mm:ss" text, or kDetailNoTime when the file is missing, empty or holds
// anything else.
std::u16string LastSearchText(const std::u16string& applicationLogFolder);

// The device status byte's text (1 running, 2 stopped, ...).
std::u16string DeviceStatusText(uint8_t status);

// How the device's alert was handled: the hub's own entry or an excluded device (device flags bit
// 0x80), else by its white-list byte.
std::u16string AlertDetailText(uint8_t deviceFlags, uint8_t whiteListed);

// The path of a device's file in the Devs folder: the MAC as "%02X-%02X-%02X-%02X-%02X-%02X"
// and the suffix.
std::u16string DeviceFilePath(const std::u16string& devsFolder, const uint8_t* mac,
                              std::string_view suffix);

}  // namespace kestrin
