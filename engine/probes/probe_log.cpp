#include "engine/probes/probe_log.h"

#include <string>

#include "common/res_string.h"
#include "common/win_format.h"
#include "engine/core/event_log.h"
#include "engine/core/log.h"

namespace kestrin {
namespace {
constexpr uint32_t kStringScanFailed = 2106;
}

void ProbeScanFailureLog(std::u16string_view functionNumber, std::u16string_view functionName,
                         int result, uint32_t error) {
  const std::u16string text =
      std::u16string(ResStringText(kStringScanFailed)) + FormatWindows(u"(%d, %d)", result, error);
  EngineLogWrite(kLogFailure, functionNumber, text, u"0001", functionName);
  EventLogReport(kEventError, kEventIdStartFailure, u"( %s - %d ) %s failed: %d - %08X",
                 functionName, result, u"Windows Socket", error, error);
}

}  // namespace kestrin
