#pragma once
// Log lines for events that an outside sender can repeat at will (a request dropped, refused or
// even accepted): a flood of them must not push every earlier line out of the ring log. A gate
// lets a few events through at once (its burst) and then one per interval; the events in between
// are only counted, and the count is logged as one summary line when the next line is due (or at
// the end of the run). So one kind of event writes at most its burst and then two lines per
// interval, however many events come.

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace kestrin {

inline constexpr std::chrono::seconds kLogFloodInterval{60};

class LogFloodGate {
 public:
  // Lines are written with these numbers and this function name; `summaryFormat` takes the count
  // of events left unlogged as its one %d. `burst` lines may be written at once; after that one
  // more each `interval`.
  LogFloodGate(std::u16string_view functionNumber, std::u16string_view messageNumber,
               std::u16string_view functionName, std::u16string_view summaryFormat,
               uint32_t burst = 1, std::chrono::milliseconds interval = kLogFloodInterval);

  // One event: `text` is logged at `level` now, or counted.
  void Log(char16_t level, std::u16string_view text);

  // One line that somebody else writes (at `level`): true when it may be written now, after the
  // summary of the counted lines when one is due; false when it is counted instead.
  bool Admit(char16_t level);

  // Whether a line would be admitted now; nothing is taken or counted.
  bool Room();

  // A further line of work whose first line was admitted (LogFloodWork): written, and charged to
  // the gate, which may owe up to its burst; nothing is admitted while it owes.
  void Charge();
  // A further line of work whose first line was not admitted: counted.
  void Count(char16_t level);

  // Logs the summary of the counted events once a line is due again; with `now` true, at once
  // (at the end of the run, so that no count is lost).
  void Flush(bool now = false);

  // Tests only: the interval (as constructed unless set); the burst is available again.
  void SetIntervalForTest(std::chrono::milliseconds interval);

 private:
  using Clock = std::chrono::steady_clock;
  // The lines used up come back, one per interval; `lock_` is held.
  void RefillLocked(Clock::time_point now);
  // Whether a line may be written now, using up one of the burst when so; `lock_` is held.
  bool TakeLocked(Clock::time_point now);
  // Writes the summary when events were counted; `lock_` is held.
  void SummaryWriteLocked();

  const std::u16string functionNumber_;
  const std::u16string messageNumber_;
  const std::u16string functionName_;
  const std::u16string summaryFormat_;
  const uint32_t burst_;

  std::mutex lock_;  // guards everything below
  std::chrono::milliseconds interval_;
  int64_t lines_;                 // lines that may be written now, at most burst_; below 0 owed
  Clock::time_point nextLine_{};  // when one more may be written, while lines_ < burst_
  uint32_t counted_ = 0;
  char16_t level_ = u'W';
};

// Every line that the thread writes while a scope is alive counts against the scope's gate, so
// that the lines a request causes, wherever they are written, share the limit of the request's own
// line: a flood of requests that each log a warning cannot push the earlier lines out either.
// Scopes nest; a null gate sets no limit. The gate's own lines (its events and summaries) are
// written as they always are.
class LogFloodScope {
 public:
  explicit LogFloodScope(LogFloodGate* gate);
  ~LogFloodScope();
  LogFloodScope(const LogFloodScope&) = delete;
  LogFloodScope& operator=(const LogFloodScope&) = delete;

 private:
  LogFloodGate* const outer_;
  const uint8_t outerMode_;
};

// Work that a request starts and that keeps a bound of its own (a search, the poll of a hub after
// a port switch) is logged whole or not at all, against the gate of the user who asked for it: when
// the gate admits the first line the work writes on this thread, every later line is written too
// and charged to the gate, which then owes what it did not have (up to its burst) and admits no
// more of that user's lines until that is paid back; when the gate does not admit it, every line
// of the work is counted. So a user's work costs the user's budget as the user's requests do, and
// the lines of a search or a poll that are written are never cut off halfway. A null gate sets no
// limit. Works and scopes nest: the innermost decides.
class LogFloodWork {
 public:
  explicit LogFloodWork(LogFloodGate* gate);
  ~LogFloodWork();
  LogFloodWork(const LogFloodWork&) = delete;
  LogFloodWork& operator=(const LogFloodWork&) = delete;

 private:
  LogFloodGate* const outerGate_;
  const uint8_t outerMode_;
};

// Whether this thread may write a line at `level` now: no scope or work limits it, or its gate
// admits it (counting it when not). The engine's log asks before every line.
bool LogFloodAdmits(char16_t level);

// The gate that the lines of this thread count against now, or null.
LogFloodGate* LogFloodScopeGate();

}  // namespace kestrin
