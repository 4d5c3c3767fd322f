#pragma once
// Log lines for events that an outside sender can repeat at will (a request dropped or refused):
// a flood of them must not push every earlier line out of the ring log. The first event after a
// quiet interval is logged as it is; the others within the interval are only counted, and the
// count is logged as one summary line once the interval is over. So one kind of event writes at
// most two lines per interval, however many events come.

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
  // of events left unlogged as its one %d.
  LogFloodGate(std::u16string_view functionNumber, std::u16string_view messageNumber,
               std::u16string_view functionName, std::u16string_view summaryFormat);

  // One event: `text` is logged at `level` now, or counted.
  void Log(char16_t level, std::u16string_view text);

  // Logs the summary of the counted events once their interval is over; with `now` true, at once
  // (at the end of the run, so that no count is lost).
  void Flush(bool now = false);

  // Tests only: the interval (kLogFloodInterval unless set).
  void SetIntervalForTest(std::chrono::milliseconds interval);

 private:
  using Clock = std::chrono::steady_clock;
  // Writes the summary when events were counted; `lock_` is held.
  void SummaryWriteLocked();

  const std::u16string functionNumber_;
  const std::u16string messageNumber_;
  const std::u16string functionName_;
  const std::u16string summaryFormat_;

  std::mutex lock_;  // guards everything below
  std::chrono::milliseconds interval_ = kLogFloodInterval;
  Clock::time_point quietFrom_{};  // events before this are counted, not logged
  uint32_t counted_ = 0;
  char16_t level_ = u'W';
};

}  // namespace kestrin
