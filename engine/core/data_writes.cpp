#include "engine/core/data_writes.h"

#include <atomic>
#include <cstring>
#include <string>

#include "common/win_format.h"
#include "engine/core/log.h"
#include "engine/core/log_flood.h"
#include "platform/codepage.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

std::atomic<uint32_t> failures{0};

LogFloodGate& Gate() {
  static LogFloodGate gate(u"1118", u"0001", u"DataWrite",
                           u" Stored data not written: %d more failed writes since the last line",
                           kDataWriteLogBurst);
  return gate;
}

}  // namespace

bool DataWriteChecked(int result, uint32_t error, std::u16string_view path) {
  if (result >= 0) return true;
  const int err = platform::GetLastErrno();
  failures.fetch_add(1, std::memory_order_relaxed);
  std::u16string text = FormatWindows(u" %s not written (%d, %d)", std::u16string(path), result,
                                      static_cast<int>(error));
  if (err != 0) text += u": " + platform::Utf8ToUtf16(std::strerror(err));
  Gate().Log(kLogWarning, text);
  return false;
}

uint32_t DataWriteFailures() { return failures.load(std::memory_order_relaxed); }

void DataWriteLogFlush() { Gate().Flush(/*now=*/true); }

void DataWriteLogResetForTest() { Gate().SetIntervalForTest(kLogFloodInterval); }

}  // namespace kestrin
