#pragma once
// The engine's entries in the system log (syslog, ident "kestrin", facility daemon): start-up
// failures that an administrator must see even when the engine's own log cannot be written.

#include <cstdint>
#include <string_view>

#include "common/win_format.h"

namespace kestrin {

// Event types.
inline constexpr uint16_t kEventError = 1;
inline constexpr uint16_t kEventWarning = 2;
inline constexpr uint16_t kEventInformation = 4;
// The event id of every start-up failure.
inline constexpr uint32_t kEventIdStartFailure = 0xC0000002;

inline constexpr char kEventSource[] = "kestrin";
// Longest text of one entry, in characters.
inline constexpr size_t kEventTextMaxChars = 1024;

// Writes one entry: the text, cut to kEventTextMaxChars characters, at the priority of the type.
void EventLogReportText(uint16_t eventType, uint32_t eventId, std::u16string_view text);

// Formats the entry's text with the Windows rules (common/win_format.h) and writes it.
template <typename... Args>
void EventLogReport(uint16_t eventType, uint32_t eventId, std::u16string_view format,
                    const Args&... args) {
  EventLogReportText(eventType, eventId, FormatWindows(format, args...));
}

}  // namespace kestrin
