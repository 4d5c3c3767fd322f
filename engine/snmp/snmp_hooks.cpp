#include "engine/snmp/snmp_hooks.h"

#include <string_view>

#include "engine/core/device_table.h"
#include "engine/core/log.h"
#include "engine/core/switch_table.h"
#include "engine/snmp/snmp_layer.h"
#include "platform/codepage.h"

namespace kestrin {
namespace {

// The layer logs from its callbacks on the reactor thread, which must never wait for the log: the
// line is posted, and written at once only when the log is free.
void LogThroughEngine(char level, const char* functionNumber, const char* messageNumber,
                      const char* functionName, std::string_view text) {
  EngineLogPost(static_cast<char16_t>(level), platform::Cp932ToUtf16(functionNumber),
                platform::Cp932ToUtf16(text), platform::Cp932ToUtf16(messageNumber),
                platform::Cp932ToUtf16(functionName));
}

void ResetRecords() {
  for (SnmpRequestState& request : SwitchRequests) SnmpRequestIdle(request);
  for (DeviceEntry& device : DeviceTable) SnmpRequestIdle(device.snmpRequest);
}

}  // namespace

void SnmpHooksConnect() { SnmpSetEngineHooks({&LogThroughEngine, &ResetRecords}); }

}  // namespace kestrin
