#pragma once
// The message log: the lines in which the manager records engine events and search progress,
// shown in the info pane, and the lines as the engine link, the progress dialog and the engine
// commands write them: a text followed by the time it was written, "%s - <%s>", the time in the
// display form "YYYY/MM/DD hh:mm:ss".
//
// MessageLog holds the log's text for the window that shows it. Any thread may append (the lock
// is MessageLogLock, the manager's only lock, held for the whole change of the text); only the
// GUI thread takes the changes and applies them to the window. The log stays short: when a new
// line would bring it within 1,000 characters of 131,072, its older part up to the start of the
// line that holds its middle character goes first. Each line counts its characters and one for
// its end.

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

class ManagerUi;

// The local time now in the display form.
std::u16string NowDisplayText();

// "<text> - <<time>>".
std::u16string TimedLogText(std::u16string_view text, std::u16string_view timeText);

// Appends `text` with the current time as a normal line.
void MessageLogTimed(ManagerUi& ui, std::u16string_view text);

inline constexpr size_t kMessageLogLimit = 131072;
inline constexpr size_t kMessageLogRoom = 1000;

struct MessageLogLine {
  std::u16string text;  // without its line end
  char kind;            // kLogNormal or kLogError (manager/manager_ui.h)
};

// What changed since the window last took the changes: either everything anew (cleared), or
// `cutChars` characters gone from the start and then `lines` added at the end.
struct MessageLogChanges {
  bool cleared = false;
  size_t cutChars = 0;
  std::vector<MessageLogLine> lines;
};

class MessageLog {
 public:
  // Adds a line; its CR LF and lone CR become line ends of their own. Nothing for an empty text
  // or once stopped. Returns true when the window has to be told (the first change since it last
  // took them). Any thread.
  bool Append(std::u16string_view text, char kind);
  // Empties the log. Returns as Append.
  bool Clear();
  // The manager is ending: later lines are dropped.
  void Stop();

  // The changes since the last call. GUI thread.
  MessageLogChanges TakeChanges();

  // The text as the window shows it, each line followed by '\n', and its length.
  std::u16string Text() const;
  size_t Length() const;

 private:
  bool Changed();
  void CutOlderHalf();

  mutable std::mutex lock_;  // MessageLogLock: everything below
  std::deque<MessageLogLine> lines_;
  size_t chars_ = 0;       // the lines' characters and their ends
  size_t shownLines_ = 0;  // the first lines the window already shows
  size_t shownCut_ = 0;    // characters of shown lines cut since the last take
  bool rebuild_ = false;   // the window must show everything anew
  bool told_ = false;      // the window was told of changes it has not taken yet
  bool stopped_ = false;
};

}  // namespace kestrin
