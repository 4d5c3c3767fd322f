#include "engine/core/event_log.h"

#include <syslog.h>

#include <mutex>
#include <string>

#include "platform/codepage.h"

namespace kestrin {

void EventLogReportText(uint16_t eventType, uint32_t /*eventId*/, std::u16string_view text) {
  static std::mutex lock;
  const int priority = eventType == kEventError     ? LOG_ERR
                       : eventType == kEventWarning ? LOG_WARNING
                                                    : LOG_INFO;
  const std::string utf8 = platform::Utf16ToUtf8(text.substr(0, kEventTextMaxChars));
  // The source is opened for each entry and closed after it, so no descriptor stays open.
  std::lock_guard guard(lock);
  ::openlog(kEventSource, LOG_PID | LOG_NDELAY, LOG_DAEMON);
  ::syslog(priority, "%s", utf8.c_str());
  ::closelog();
}

}  // namespace kestrin
