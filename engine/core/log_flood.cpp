#include "engine/core/log_flood.h"

#include "common/win_format.h"
#include "engine/core/log.h"

namespace kestrin {

LogFloodGate::LogFloodGate(std::u16string_view functionNumber, std::u16string_view messageNumber,
                           std::u16string_view functionName, std::u16string_view summaryFormat)
    : functionNumber_(functionNumber),
      messageNumber_(messageNumber),
      functionName_(functionName),
      summaryFormat_(summaryFormat) {}

void LogFloodGate::Log(char16_t level, std::u16string_view text) {
  std::lock_guard guard(lock_);
  const Clock::time_point now = Clock::now();
  level_ = level;
  if (now < quietFrom_) {
    ++counted_;
    return;
  }
  // The interval of the last line is over: its count first, then this event in a new interval.
  SummaryWriteLocked();
  EngineLogWrite(level, functionNumber_, text, messageNumber_, functionName_);
  quietFrom_ = now + interval_;
}

void LogFloodGate::Flush(bool now) {
  std::lock_guard guard(lock_);
  const Clock::time_point at = Clock::now();
  if (counted_ == 0 || (!now && at < quietFrom_)) return;
  SummaryWriteLocked();
  quietFrom_ = at + interval_;
}

void LogFloodGate::SetIntervalForTest(std::chrono::milliseconds interval) {
  std::lock_guard guard(lock_);
  interval_ = interval;
  quietFrom_ = {};
  counted_ = 0;
}

void LogFloodGate::SummaryWriteLocked() {
  if (counted_ == 0) return;
  EngineLogWrite(level_, functionNumber_, FormatWindows(summaryFormat_, counted_), messageNumber_,
                 functionName_);
  counted_ = 0;
}

}  // namespace kestrin
