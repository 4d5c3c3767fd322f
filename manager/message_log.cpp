#include "manager/message_log.h"

#include "common/stamp.h"
#include "common/win_format.h"
#include "manager/manager_ui.h"

namespace kestrin {

std::u16string NowDisplayText() {
  StampRecordW now{};
  char16_t text[kStampFormatChars] = {};
  if (StampNowW(&now) != 0 || StampFormatW(&now, text, kStampFormatDisplay) != 0) return {};
  return text;
}

std::u16string TimedLogText(std::u16string_view text, std::u16string_view timeText) {
  return FormatWindows(u"%s - <%s>", text, timeText);
}

void MessageLogTimed(ManagerUi& ui, std::u16string_view text) {
  ui.AppendMessageLog(TimedLogText(text, NowDisplayText()), kLogNormal);
}

}  // namespace kestrin
