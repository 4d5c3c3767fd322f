#include "engine/snmp/snmp_layer.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "engine/snmp/snmp_request.h"
#include "platform/win_error.h"

namespace kestrin {
namespace {

std::atomic<SnmpLogWriter> logWriter{nullptr};
std::atomic<void (*)()> resetRecords{nullptr};

std::atomic<uint16_t> agentPort{161};
std::atomic<platform::SnmpVersion> version{platform::SnmpVersion::kV2c};
std::atomic<uint32_t> clockDivisor{1};

}  // namespace

void SnmpSetEngineHooks(const SnmpEngineHooks& hooks) {
  logWriter = hooks.logWrite;
  resetRecords = hooks.resetRecords;
}

void SnmpLogWrite(char level, const char* functionNumber, const char* messageNumber,
                  const char* functionName, std::string_view text) {
  if (const SnmpLogWriter write = logWriter.load()) {
    write(level, functionNumber, messageNumber, functionName, text);
  }
}

void SnmpLogNumbered(char level, uint32_t functionNumber, uint32_t messageNumber,
                     const char* functionName, std::string_view text) {
  char function[8];
  char message[8];
  std::snprintf(function, sizeof function, "%04u", functionNumber % 10000);
  std::snprintf(message, sizeof message, "%04u", messageNumber % 10000);
  SnmpLogWrite(level, function, message, functionName, text);
}

void SnmpLogPollEnd(const char* function, const char* addressText, uint8_t spent,
                    uint32_t requestLimit, uint32_t timeLimitMs, uint32_t result) {
  char text[160];
  if (spent == kBudgetSilent) {
    std::snprintf(text, sizeof text, " SNMP poll ended, the agent stopped answering:[%-15s]",
                  addressText);
  } else if (spent == kBudgetRequests) {
    std::snprintf(text, sizeof text, " SNMP poll cut by its limit:[%-15s] %u requests", addressText,
                  requestLimit);
  } else if (spent == kBudgetTime) {
    std::snprintf(text, sizeof text, " SNMP poll cut by its limit:[%-15s] %u s", addressText,
                  timeLimitMs / 1000);
  } else {
    return;
  }
  SnmpLogNumbered('N', result, 1, function, text);
}

void SnmpLogNotMovingOn(const char* function, uint32_t code, const char* addressText,
                        std::string_view oidText) {
  char text[200];
  std::snprintf(text, sizeof text, " SNMP walk ended, the answers did not move on:[%-15s] [%.*s]",
                addressText, static_cast<int>(std::min<size_t>(oidText.size(), 120)),
                oidText.data());
  SnmpLogNumbered('N', code, 1, function, text);
}

void SnmpResetRecords() {
  if (const auto reset = resetRecords.load()) reset();
}

void SnmpSetLayerSettings(const SnmpLayerSettings& settings) {
  agentPort = settings.agentPort;
  version = settings.version;
  clockDivisor = settings.clockDivisor == 0 ? 1 : settings.clockDivisor;
}

SnmpLayerSettings SnmpGetLayerSettings() {
  return {agentPort.load(), version.load(), clockDivisor.load()};
}

uint32_t SnmpScaledMs(uint32_t ms) {
  const uint32_t scaled = ms / clockDivisor.load();
  return scaled == 0 ? 1 : scaled;
}

uint32_t SnmpWaitEvent(const platform::StopEvent& event, uint32_t ms) {
  switch (event.Wait(static_cast<int>(SnmpScaledMs(ms)))) {
    case platform::kErrorSuccess:
      return 0;
    case platform::kErrorWaitTimeout:
      return 1;
    default:
      return 2;
  }
}

}  // namespace kestrin
