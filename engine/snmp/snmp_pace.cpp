#include "engine/snmp/snmp_pace.h"

#include <algorithm>
#include <cstdlib>

#include "engine/snmp/snmp_request.h"

namespace kestrin {
namespace {

// The smallest answer a tooBig may bring the agent's size down to: no agent sends less than the
// 484 bytes every SNMP entity takes, and a row rarely needs more than a fifth of them.
constexpr uint32_t kLeastAnswerBytes = 96;

// Two answers tell the agent's time per row only when their rows differ by at least a quarter of
// the larger: closer, a few milliseconds of jitter outweigh the rows between them.
constexpr int64_t kLineRowsApart = 4;

int32_t Clamped(int64_t rows) {
  return static_cast<int32_t>(std::clamp<int64_t>(rows, 1, kSnmpBulkMaxRepetitions));
}

// The time an answer may take: the time-out less an eighth, so that an answer a little slower
// than the last ones still comes before the retry goes out.
int64_t TargetMs(uint32_t timeoutMs) { return int64_t{timeoutMs} - timeoutMs / 8; }

// The line through the agent's last two answers: the time of an answer whatever its rows, and
// its time per row.
struct Line {
  int64_t fixedUs = 0;
  int64_t perRowUs = 0;
};

// The line, where it tells the agent's time: two answers whose rows lie far enough apart, the one
// of more rows slower.
bool RisingLine(const SnmpPace& pace, Line& line) {
  const int64_t r0 = pace.seenRows[0], r1 = pace.seenRows[1];
  const int64_t t0 = pace.seenMs[0], t1 = pace.seenMs[1];
  if (r0 == 0 || r1 == 0 || std::abs(r0 - r1) * kLineRowsApart < std::max(r0, r1)) return false;
  line.perRowUs = (t0 - t1) * 1000 / (r0 - r1);
  if (line.perRowUs <= 0) return false;
  line.fixedUs = std::max<int64_t>(t0 * 1000 - line.perRowUs * r0, 0);
  return true;
}

}  // namespace

int32_t SnmpPaceFit(const SnmpPace& pace, uint32_t timeoutMs) {
  const int64_t targetUs = TargetMs(timeoutMs) * 1000;
  const int64_t r0 = pace.seenRows[0], r1 = pace.seenRows[1];
  if (r0 == 0) return 0;
  // As many rows as the time left says, as though an answer's whole time were its rows'.
  const auto proportional = [targetUs](int64_t rows, int64_t ms) {
    return Clamped(rows * targetUs / std::max<int64_t>(ms * 1000, 1));
  };
  // One size seen: within time, try twice as many; else as many as the time left says.
  if (r1 == 0 || r1 == r0) {
    const int64_t t0 = pace.seenMs[0];
    return t0 * 1000 <= targetUs ? Clamped(2 * r0) : proportional(r0, t0);
  }
  Line line;
  if (RisingLine(pace, line)) {
    if (line.fixedUs >= targetUs) return 1;
    return Clamped((targetUs - line.fixedUs) / line.perRowUs);
  }
  // Answers whose rows lie close together tell the jitter of their times more than the agent's
  // time per row (a few ms can make the line flat, falling or far too shallow), and more rows
  // that took no longer tell that the time is the agent's, not the rows': the answer of more rows
  // alone says how many fit, as though its whole time were its rows'. Asked again and again, that
  // comes to what fits. Well within time, a third more rows besides, so that the next answer lies
  // far enough from it to draw the line.
  const int64_t rows = std::max(r0, r1);
  const int64_t ms = r0 > r1 ? pace.seenMs[0] : pace.seenMs[1];
  const int32_t fit = proportional(rows, ms);
  if (ms * 1000 * 4 > targetUs * 3) return fit;
  return std::max(fit, Clamped(rows + rows / 3 + 1));
}

uint64_t SnmpPaceLineUs(const SnmpPace& pace, int32_t rows) {
  Line line;
  if (!RisingLine(pace, line)) return 0;
  return static_cast<uint64_t>(line.fixedUs + line.perRowUs * std::max(rows, 1));
}

int32_t SnmpPaceRows(const SnmpPace& pace, size_t rowBytes) {
  const size_t answer = pace.answerBytes != 0 ? pace.answerBytes : kSnmpBulkAnswerBytes;
  const int32_t rows = Clamped(static_cast<int64_t>(answer / std::max<size_t>(rowBytes, 1)));
  return pace.rowsInTime != 0 ? std::min<int32_t>(rows, pace.rowsInTime) : rows;
}

void SnmpPaceAnswered(SnmpPace& pace, uint32_t rows, uint32_t tookMs, uint32_t timeoutMs,
                      bool resent) {
  if (rows == 0) return;
  if (resent) {
    // Within time whichever try it answered, the rows were not too many; late, they may have been.
    if (int64_t{tookMs} > TargetMs(timeoutMs)) {
      pace.rowsInTime = static_cast<uint16_t>(Clamped(rows / 2));
    }
    return;
  }
  if (pace.seenRows[0] != rows) {
    pace.seenRows[1] = pace.seenRows[0];
    pace.seenMs[1] = pace.seenMs[0];
  }
  pace.seenRows[0] = static_cast<uint16_t>(std::min<uint32_t>(rows, UINT16_MAX));
  pace.seenMs[0] = tookMs;
  // A quick agent is asked as many rows as fit in an answer.
  if (pace.rowsInTime == 0 && int64_t{tookMs} * 2 <= TargetMs(timeoutMs)) return;
  // Quick answers raise the rows at most twofold at each, so that one quick row promises little.
  const int32_t most =
      pace.rowsInTime != 0 ? Clamped(2 * int64_t{pace.rowsInTime}) : kSnmpBulkMaxRepetitions;
  pace.rowsInTime = static_cast<uint16_t>(std::min(SnmpPaceFit(pace, timeoutMs), most));
}

int32_t SnmpPaceSilent(SnmpPace& pace, int32_t rows, uint32_t timeoutMs) {
  const int32_t fit = SnmpPaceFit(pace, timeoutMs);
  int32_t next = 0;
  if (fit >= rows) {
    next = std::max(1, rows / 2);  // they should have come in time: a lost datagram
  } else if (fit > 0) {
    next = std::max(1, std::min(fit, rows / 2));
  } else {
    next = std::max(1, rows / 8);  // nothing measured yet: far fewer
  }
  pace.rowsInTime =
      static_cast<uint16_t>(pace.rowsInTime != 0 ? std::min<int32_t>(pace.rowsInTime, next) : next);
  return next;
}

int32_t SnmpPaceTooBig(SnmpPace& pace, int32_t rows, size_t rowBytes) {
  if (rows <= 1) return 0;
  const size_t limit = pace.answerBytes != 0 ? pace.answerBytes : kSnmpBulkAnswerBytes;
  const size_t asked = std::min(limit, static_cast<size_t>(rows) * std::max<size_t>(rowBytes, 1));
  pace.answerBytes = static_cast<uint16_t>(std::max<size_t>(asked / 2, kLeastAnswerBytes));
  return std::max(1, rows / 2);
}

}  // namespace kestrin
