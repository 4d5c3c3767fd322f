#include "engine/core/log_flood.h"

#include "common/win_format.h"
#include "engine/core/log.h"

namespace kestrin {
namespace {

// The gate of the innermost scope or work on this thread, and whether a gate writes its own line
// now (its lines are never counted against a scope again).
thread_local LogFloodGate* scopeGate = nullptr;
thread_local bool gateWriting = false;

// How the innermost limit of the thread takes a line.
enum WorkMode : uint8_t {
  kEachLine,    // a request's scope: each line admitted or counted
  kUndecided,   // a work whose first line is still to come
  kWholeLines,  // a work whose first line was admitted: every line written and charged
  kNoLines,     // a work whose first line was not: every line counted
};
thread_local uint8_t workMode = kEachLine;

// Writes one of a gate's own lines.
void GateLineWrite(char16_t level, std::u16string_view functionNumber, std::u16string_view text,
                   std::u16string_view messageNumber, std::u16string_view functionName) {
  const bool outer = gateWriting;
  gateWriting = true;
  EngineLogWrite(level, functionNumber, text, messageNumber, functionName);
  gateWriting = outer;
}

}  // namespace

LogFloodScope::LogFloodScope(LogFloodGate* gate) : outer_(scopeGate), outerMode_(workMode) {
  if (gate != nullptr) {
    scopeGate = gate;
    workMode = kEachLine;
  }
}

LogFloodScope::~LogFloodScope() {
  scopeGate = outer_;
  workMode = outerMode_;
}

LogFloodWork::LogFloodWork(LogFloodGate* gate) : outerGate_(scopeGate), outerMode_(workMode) {
  scopeGate = gate;
  workMode = gate != nullptr ? kUndecided : kEachLine;
}

LogFloodWork::~LogFloodWork() {
  scopeGate = outerGate_;
  workMode = outerMode_;
}

LogFloodGate* LogFloodScopeGate() { return gateWriting ? nullptr : scopeGate; }

bool LogFloodAdmits(char16_t level) {
  LogFloodGate* gate = LogFloodScopeGate();
  if (gate == nullptr) return true;
  switch (workMode) {
    case kUndecided:
      workMode = gate->Admit(level) ? kWholeLines : kNoLines;
      return workMode == kWholeLines;
    case kWholeLines:
      gate->Charge();
      return true;
    case kNoLines:
      gate->Count(level);
      return false;
    default:
      return gate->Admit(level);
  }
}

LogFloodGate::LogFloodGate(std::u16string_view functionNumber, std::u16string_view messageNumber,
                           std::u16string_view functionName, std::u16string_view summaryFormat,
                           uint32_t burst, std::chrono::milliseconds interval)
    : functionNumber_(functionNumber),
      messageNumber_(messageNumber),
      functionName_(functionName),
      summaryFormat_(summaryFormat),
      burst_(burst < 1 ? 1 : burst),
      interval_(interval),
      lines_(burst_) {}

void LogFloodGate::Log(char16_t level, std::u16string_view text) {
  std::lock_guard guard(lock_);
  level_ = level;
  if (!TakeLocked(Clock::now())) {
    ++counted_;
    return;
  }
  // A line is due: the count of the events before it first, then this event.
  SummaryWriteLocked();
  GateLineWrite(level, functionNumber_, text, messageNumber_, functionName_);
}

bool LogFloodGate::Admit(char16_t level) {
  std::lock_guard guard(lock_);
  level_ = level;
  if (!TakeLocked(Clock::now())) {
    ++counted_;
    return false;
  }
  SummaryWriteLocked();
  return true;
}

bool LogFloodGate::Room() {
  std::lock_guard guard(lock_);
  RefillLocked(Clock::now());
  return lines_ > 0;
}

void LogFloodGate::Charge() {
  std::lock_guard guard(lock_);
  const Clock::time_point now = Clock::now();
  RefillLocked(now);
  if (lines_ == burst_) nextLine_ = now + interval_;
  if (lines_ > -static_cast<int64_t>(burst_)) --lines_;
}

void LogFloodGate::Count(char16_t level) {
  std::lock_guard guard(lock_);
  level_ = level;
  ++counted_;
}

void LogFloodGate::Flush(bool now) {
  std::lock_guard guard(lock_);
  if (counted_ == 0) return;
  if (!now && !TakeLocked(Clock::now())) return;
  SummaryWriteLocked();
}

void LogFloodGate::SetIntervalForTest(std::chrono::milliseconds interval) {
  std::lock_guard guard(lock_);
  interval_ = interval;
  lines_ = burst_;
  counted_ = 0;
}

void LogFloodGate::RefillLocked(Clock::time_point now) {
  while (lines_ < burst_ && now >= nextLine_) {
    ++lines_;
    nextLine_ += interval_;
  }
}

bool LogFloodGate::TakeLocked(Clock::time_point now) {
  RefillLocked(now);
  if (lines_ <= 0) return false;
  if (lines_ == burst_) nextLine_ = now + interval_;
  --lines_;
  return true;
}

void LogFloodGate::SummaryWriteLocked() {
  if (counted_ == 0) return;
  GateLineWrite(level_, functionNumber_, FormatWindows(summaryFormat_, counted_), messageNumber_,
                functionName_);
  counted_ = 0;
}

}  // namespace kestrin
