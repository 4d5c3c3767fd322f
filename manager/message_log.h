#pragma once
// Lines for the message log as the engine link, the progress dialog and the engine commands write
// them: a text followed by the time it was written, "%s - <%s>", the time in the display form
// "YYYY/MM/DD hh:mm:ss".

#include <string>
#include <string_view>

namespace kestrin {

class ManagerUi;

// The local time now in the display form.
std::u16string NowDisplayText();

// "<text> - <<time>>".
std::u16string TimedLogText(std::u16string_view text, std::u16string_view timeText);

// Appends `text` with the current time as a normal line.
void MessageLogTimed(ManagerUi& ui, std::u16string_view text);

}  // namespace kestrin
