#include "manager/link/message_log.h"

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

bool MessageLog::Append(std::u16string_view text, char kind) {
  std::lock_guard<std::mutex> guard(lock_);
  if (text.empty() || stopped_) return false;
  // A text longer than the log may hold keeps its end.
  if (text.size() > kMessageLogLimit - kMessageLogRoom) {
    text = text.substr(text.size() - (kMessageLogLimit - kMessageLogRoom));
  }
  if (chars_ + kMessageLogRoom >= kMessageLogLimit) CutOlderHalf();
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string_view::npos) end = text.size();
    lines_.push_back({std::u16string(text.substr(start, end - start)), kind});
    chars_ += end - start + 1;
    if (end == text.size()) break;
    start = end + (text.compare(end, 2, u"\r\n") == 0 ? 2 : 1);
    if (start == text.size()) break;  // a text ending in a line end adds no empty line
  }
  return Changed();
}

bool MessageLog::Clear() {
  std::lock_guard<std::mutex> guard(lock_);
  lines_.clear();
  chars_ = 0;
  rebuild_ = true;
  return Changed();
}

void MessageLog::Stop() {
  std::lock_guard<std::mutex> guard(lock_);
  stopped_ = true;
}

bool MessageLog::Changed() {
  if (told_) return false;
  told_ = true;
  return true;
}

// Removes the lines before the one that holds the middle character; when the first line holds
// it, that line goes too, so that one long line cannot keep the log full.
void MessageLog::CutOlderHalf() {
  const size_t middle = chars_ / 2;
  size_t before = 0;
  size_t lines = 0;
  for (const MessageLogLine& line : lines_) {
    const size_t length = line.text.size() + 1;
    if (before + length > middle) break;
    before += length;
    ++lines;
  }
  if (lines == 0 && !lines_.empty()) {
    before = lines_.front().text.size() + 1;
    lines = 1;
  }
  lines_.erase(lines_.begin(), lines_.begin() + static_cast<ptrdiff_t>(lines));
  chars_ -= before;
  if (lines <= shownLines_) {
    shownLines_ -= lines;
    shownCut_ += before;
  } else {
    rebuild_ = true;  // the cut reaches lines the window has not shown yet
  }
}

MessageLogChanges MessageLog::TakeChanges() {
  std::lock_guard<std::mutex> guard(lock_);
  MessageLogChanges changes;
  size_t first = shownLines_;
  if (rebuild_) {
    changes.cleared = true;
    first = 0;
  } else {
    changes.cutChars = shownCut_;
  }
  for (size_t i = first; i < lines_.size(); ++i) changes.lines.push_back(lines_[i]);
  shownLines_ = lines_.size();
  shownCut_ = 0;
  rebuild_ = false;
  told_ = false;
  return changes;
}

std::u16string MessageLog::Text() const {
  std::lock_guard<std::mutex> guard(lock_);
  std::u16string text;
  text.reserve(chars_);
  for (const MessageLogLine& line : lines_) {
    text += line.text;
    text += u'\n';
  }
  return text;
}

size_t MessageLog::Length() const {
  std::lock_guard<std::mutex> guard(lock_);
  return chars_;
}

}  // namespace kestrin
